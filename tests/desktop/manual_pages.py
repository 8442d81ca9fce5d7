# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Reads manual pages the way man shows them, and the simulator's --help text, into what the two must
agree on: the options, each with its value's placeholder, and the default relay names."""

import gzip
import os
import re
import subprocess

# As man lays a page out: section headings at the margin, paragraphs and option tags indented by
# 7, an option's description by 14 (or after the tag on the tag's line, when the tag is short).
HEADING = re.compile(r"^\S.*$")
TAG = re.compile(r"^ {7}(-[-\w]+)(?:, (-[-\w]+))?")
# In --help: "  --option PLACEHOLDER[, -alias]   description", the placeholder in capitals.
HELP_OPTION = re.compile(r"^  ((-[-\w]+)(?: [A-Z][A-Z0-9=|]*(?=\s|$))?(?:, (-[-\w]+))?)")
NUMBERED = re.compile(r"^ +(\d+) +(\S.*?)\s*$")


def _environment():
    # Wide lines, neither hyphenation nor justification: a page's words come out as written.
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8", "MANWIDTH": "200"}


def render(page):
    """The page as man shows it on a terminal, as plain UTF-8 text."""
    result = subprocess.run(["man", "--no-hyphenation", "--no-justification", "--local-file", page],
                            env=_environment(), capture_output=True, text=True, timeout=30, check=True)
    return result.stdout


def warnings(page):
    """What man and groff say about the page when asked for every warning; empty for a clean page."""
    said = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-Tutf8", "-Z", "--local-file", page],
                          env=_environment(), capture_output=True, text=True, timeout=30)
    groff = subprocess.run(["groff", "-man", "-ww", "-z"], input=source(page),
                           env=_environment(), capture_output=True, text=True, timeout=30)
    return (said.stderr + groff.stderr).strip()


def source(page):
    """The roff text of a gzipped page; ASCII, since every other character is written as an escape."""
    with gzip.open(page, "rt", encoding="ascii") as text:
        return text.read()


def section(text, heading):
    """The lines of a rendered page's section, subsections included, without its heading."""
    lines = text.splitlines()
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if HEADING.match(lines[i])), len(lines))
    return lines[start:end]


def manual_tag_lines(text):
    """The lines of the OPTIONS section that start with an option tag, without their indentation. A
    short tag shares its line with the start of its description."""
    return [line.strip() for line in section(text, "OPTIONS") if TAG.match(line)]


def manual_option_names(text):
    return {name for line in section(text, "OPTIONS") if (tag := TAG.match(line))
            for name in tag.groups() if name}


def help_options(text):
    """Each option of --help as written there: "--port N", "--help, -h"."""
    return [match.group(1) for line in text.splitlines() if (match := HELP_OPTION.match(line))]


def help_option_names(text):
    return {name for line in text.splitlines() if (match := HELP_OPTION.match(line))
            for name in match.group(2, 3) if name}


def numbered_list(lines):
    """(number, text) for each "N  text" line, in order."""
    return [(int(match.group(1)), match.group(2)) for line in lines if (match := NUMBERED.match(line))]


def help_relay_names(text, heading="Relay names unless --name gives others:"):
    """The numbered names under the heading of --help, up to the blank line that ends them."""
    lines = text.splitlines()
    start = lines.index(heading) + 1
    end = lines.index("", start)
    return numbered_list(lines[start:end])
