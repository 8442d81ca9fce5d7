# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Debian's control-style files (control, copyright, .dsc, .changes, .buildinfo, dpkg's output) read
for the tests."""

import re


def paragraphs(text):
    """The paragraphs of a control-style text, each a dict of fields; comment lines are left out and
    continuation lines kept as they stand, joined by newlines."""
    found = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = {}
        name = None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1].isspace() and name:
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        if fields:
            found.append(fields)
    return found
