#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Prints where a callgrind profile's instructions go: the inclusive count of each function whose name
matches, divided by the number of calls profiled, most first (callgrind_annotate's order)."""

import argparse
import re
import subprocess
import sys

# "14,635,508 (97.78%)  ???:panel::PanelController::onConnectButtonClick() [/path/to/object]"
ANNOTATED_LINE = re.compile(r"^\s*([0-9,]+)\s+\([^)]*\)\s+(.*?)(?:\s+\[[^\]]*\])?$")
# The source file callgrind_annotate puts before the function ("???:" without debug information); a
# C++ name's "::" is not one.
SOURCE_FILE = re.compile(r"^[^:\s]*:(?!:)")


def functions(annotated, match, exclude=None, per=1, limit=None):
    """(instructions per call, short name) of the matching functions in callgrind_annotate's output."""
    found = []
    for line in annotated.splitlines():
        parsed = ANNOTATED_LINE.match(line)
        if parsed is None:
            continue
        function = SOURCE_FILE.sub("", parsed.group(2))
        if not re.search(match, function) or (exclude and re.search(exclude, function)):
            continue
        found.append((int(parsed.group(1).replace(",", "")) // per, short_name(function)))
        if limit is not None and len(found) == limit:
            break
    return found


def short_name(function):
    """The qualified name without its parameters."""
    return function.replace("(anonymous namespace)", "{anonymous}").split("(", 1)[0]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("profile")
    parser.add_argument("--match", required=True, help="regular expression a function's name must match")
    parser.add_argument("--exclude", help="regular expression of names left out")
    parser.add_argument("--per", type=int, default=1, help="calls in the profile (default 1)")
    parser.add_argument("--limit", type=int, help="print at most this many functions")
    parser.add_argument("--note", default="", help="text after each name")
    arguments = parser.parse_args(argv)
    annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes", arguments.profile],
                              capture_output=True, text=True, check=False)
    if annotate.returncode != 0:
        print(f"callgrind_functions: {annotate.stderr.strip()}", file=sys.stderr)
        return 1
    note = " " + arguments.note if arguments.note else ""
    for count, name in functions(annotate.stdout, arguments.match, arguments.exclude, arguments.per,
                                 arguments.limit):
        print(f"  {count:11d} Ir  {name}{note}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
