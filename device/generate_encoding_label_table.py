#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Writes encoding_label_table.inc, the Encoding Standard's table of labels that body decoding maps
a charset label through, from the copy Debian's python3-webencodings ships (webencodings/labels.py).

    device/generate_encoding_label_table.py [OUTPUT]

OUTPUT is encoding_label_table.inc beside this script unless given. Run it after the package changes;
tst_encoding_label_table fails while the copy in the tree differs from what this writes."""

import os
import re
import sys

from webencodings.labels import LABELS

DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "encoding_label_table.inc")

# The rows are the package's data, so they carry its copyright and licence, not the panel's.
# REUSE-IgnoreStart
HEADER = """\
// SPDX-FileCopyrightText: 2012 Simon Sapin
// SPDX-License-Identifier: BSD-3-Clause
//
// The WHATWG Encoding Standard's table of labels: each label and the name of the encoding it stands
// for, as Debian's python3-webencodings ships it (webencodings/labels.py), sorted by label.
// Written by device/generate_encoding_label_table.py; regenerate it instead of editing it.
"""
# REUSE-IgnoreEnd


def table_text(labels):
    for text in [*labels, *labels.values()]:
        # Written into C++ string literals unescaped, and compared with lower-cased labels.
        if not re.fullmatch(r"[a-z0-9._:-]+", text):
            raise SystemExit(f"unexpected label or encoding name {text!r}")
    # Labels are lower-case ASCII, so a plain sort is the byte order the lookup's binary search expects.
    rows = "".join(f'{{"{label}", "{encoding}"}},\n' for label, encoding in sorted(labels.items()))
    return HEADER + rows


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    with open(output, "w", encoding="ascii", newline="\n") as out:
        out.write(table_text(LABELS))


if __name__ == "__main__":
    main()
