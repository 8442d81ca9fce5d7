# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The main of a Python test that may skip as a whole: CTest reports it skipped by its
SKIP_RETURN_CODE, 77, when every test in it skipped, and the last line it prints says why."""

import sys
import unittest

SKIP_RETURN_CODE = 77


def main():
    outcome = unittest.main(verbosity=2, exit=False).result
    if not outcome.wasSuccessful():
        sys.exit(1)
    if outcome.skipped and len(outcome.skipped) == outcome.testsRun:
        print("; ".join(reason for _, reason in outcome.skipped))
        sys.exit(SKIP_RETURN_CODE)
