# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Reads back the table that scripts/test-summary prints, row by row."""

import re


def rows(output):
    """{(workflow, release): {column: cell}} from the table at the end of the output."""
    lines = output.splitlines()
    start = max(i for i, line in enumerate(lines) if line.startswith("workflow "))
    header = re.split(r"\s{2,}", lines[start].strip()) + ["note"]
    table = {}
    for line in lines[start + 1:]:
        if not line.strip():
            break
        cells = re.split(r"\s{2,}", line.strip())
        table[cells[0], cells[1]] = dict(zip(header, cells + [""] * (len(header) - len(cells))))
    return table
