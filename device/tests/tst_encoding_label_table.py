# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""device/encoding_label_table.inc is what device/generate_encoding_label_table.py writes from the
installed python3-webencodings, byte for byte: the copy of the table of labels in the tree cannot drift
from the package it comes from. Skips (exit code 77) where the package is not installed."""

import filecmp
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

DEVICE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(DEVICE_DIR, "generate_encoding_label_table.py")
TABLE = os.path.join(DEVICE_DIR, "encoding_label_table.inc")


class EncodingLabelTable(unittest.TestCase):
    def test_copy_in_the_tree_is_what_the_package_gives(self):
        with tempfile.TemporaryDirectory(prefix="quorvane-labels-") as scratch:
            regenerated = os.path.join(scratch, "encoding_label_table.inc")
            subprocess.run([sys.executable, GENERATOR, regenerated], check=True, timeout=60)
            same = filecmp.cmp(regenerated, TABLE, shallow=False)
            if not same:
                with open(regenerated, encoding="ascii") as fresh, open(TABLE, encoding="ascii") as copy:
                    fresh_rows, copy_rows = set(fresh), set(copy)
                print("only in the package:", sorted(fresh_rows - copy_rows), file=sys.stderr)
                print("only in the tree:", sorted(copy_rows - fresh_rows), file=sys.stderr)
        self.assertTrue(same, f"{TABLE} differs from the package: run {GENERATOR}")


if __name__ == "__main__":
    if importlib.util.find_spec("webencodings") is None:
        print("python3-webencodings is not installed: nothing to compare the table with", file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
