# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""debian/ says what the rest of the tree says. CHANGELOG.md is the one account of the releases and
debian/changelog its copy for dpkg: the same entries, newest first, each with the same version, date
and items word for word, by the maintainer debian/control names. debian/copyright carries the licence
texts of LICENSE and LICENSES/ and the copyright lines the files themselves give."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from deb822 import paragraphs as deb822_paragraphs  # noqa: E402

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
SOURCE_PACKAGE = "quorvane-relays"
HEADING = re.compile(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$")


def read(*parts):
    with open(os.path.join(SOURCE_DIR, *parts), encoding="utf-8") as source:
        return source.read()


def run(*argv, text_input=None):
    return subprocess.run(argv, capture_output=True, text=True, input=text_input, timeout=60)


def markdown_entries(text):
    """[(version, date, [item's words, ...])] of CHANGELOG.md, newest first; backticks are markup."""
    entries = []
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            entries.append((heading.group(1), heading.group(2), []))
        elif entries and line.startswith("- "):
            entries[-1][2].append(line[2:].replace("`", "").split())
        elif entries and line.startswith("  ") and entries[-1][2]:
            entries[-1][2][-1].extend(line.replace("`", "").split())
    return entries


def debian_entries(text):
    """[(version, date as YYYY-MM-DD, [item's words, ...], source, maintainer)] of a Debian changelog
    as dpkg-parsechangelog reads it, newest first."""
    parsed = run("dpkg-parsechangelog", "--all", "--format", "rfc822", "--file", "-", text_input=text)
    if parsed.returncode != 0:
        raise ValueError("dpkg-parsechangelog: " + parsed.stderr)
    entries = []
    for fields in deb822_paragraphs(parsed.stdout):
        date = run("date", "-u", "-d", fields["Date"], "+%F").stdout.strip()
        changes = "\n".join(line.strip() for line in fields["Changes"].splitlines()[3:])
        items = [item.split() for item in re.split(r"(?:^|\n)\* ", changes) if item.strip()]
        entries.append((fields["Version"], date, items, fields["Source"], fields["Maintainer"]))
    return entries


def changelog_differences(markdown, debian, maintainer):
    """What keeps a Debian changelog from being CHANGELOG.md's copy; empty when it is one."""
    problems = []
    ours = markdown_entries(markdown)
    theirs = debian_entries(debian)
    if [entry[0] for entry in ours] != [entry[0] for entry in theirs]:
        problems.append(f"versions {[e[0] for e in ours]} in CHANGELOG.md, {[e[0] for e in theirs]} in debian/")
    for (version, date, items), (_, debian_date, debian_items, source, by) in zip(ours, theirs):
        if debian_date != date:
            problems.append(f"{version}: dated {date} in CHANGELOG.md, {debian_date} in debian/")
        if debian_items != items:
            problems.append(f"{version}: the items differ: {items} against {debian_items}")
        if (source, by) != (SOURCE_PACKAGE, maintainer):
            problems.append(f"{version}: by {by} for {source}")
    return problems


def field_text(value):
    """A multi-line field's text below its first line, with " ." lines as the empty lines they mean."""
    lines = value.split("\n")[1:]
    return "\n".join("" if line.strip() == "." else line[1:] for line in lines)


class DebianChangelog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.markdown = read("CHANGELOG.md")
        cls.debian = read("debian", "changelog")
        cls.maintainer = deb822_paragraphs(read("debian", "control"))[0]["Maintainer"]

    def test_debian_changelog_is_the_copy_of_changelog_md(self):
        self.assertTrue(markdown_entries(self.markdown), "CHANGELOG.md has no entry")
        self.assertEqual(changelog_differences(self.markdown, self.debian, self.maintainer), [])

    def test_newest_entry_is_the_project_version(self):
        version = re.search(r"^project\(quorvane_relays VERSION (\S+)", read("CMakeLists.txt"), re.MULTILINE)
        self.assertEqual(debian_entries(self.debian)[0][0], version.group(1))

    def test_each_kind_of_drift_is_found(self):
        newest = markdown_entries(self.markdown)[0]
        first_word = newest[2][0][0]
        drifts = {
            "version": (f"## {newest[0]} (", f"## {newest[0]}.1 ("),
            "date": (f"({newest[1]})", "(1999-01-01)"),
            "word": (f"- {first_word}", f"- {first_word}x"),
            "item": (f"- {first_word}", f"- A change the Debian changelog lacks.\n- {first_word}"),
            "entry": (f"## {newest[0]} (", f"## 99.0.0 ({newest[1]})\n\n- Later.\n\n## {newest[0]} ("),
        }
        for drift, (old, new) in drifts.items():
            with self.subTest(drift=drift):
                self.assertIn(old, self.markdown)
                changed = self.markdown.replace(old, new, 1)
                self.assertNotEqual(changelog_differences(changed, self.debian, self.maintainer), [])
        with self.subTest(drift="maintainer"):
            self.assertNotEqual(changelog_differences(self.markdown, self.debian, "Someone <else@invalid>"), [])


class DebianCopyright(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        header, *cls.paragraphs = deb822_paragraphs(read("debian", "copyright"))
        cls.header = header

    def paragraph(self, files):
        return next(p for p in self.paragraphs if p.get("Files") == files)

    def test_header_names_the_format_and_the_source(self):
        self.assertEqual(self.header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(self.header["Upstream-Name"], SOURCE_PACKAGE)

    def test_every_file_is_under_the_licence_and_holder_of_license(self):
        license_text = read("LICENSE")
        holder = re.search(r"^Copyright \(c\) (.+)$", license_text, re.MULTILINE).group(1)
        terms = license_text.partition(holder)[2]
        paragraph = self.paragraph("*")
        self.assertEqual(paragraph["Copyright"], holder)
        name, _, _ = paragraph["License"].partition("\n")
        self.assertEqual(name, "Expat", "Debian's name for the MIT licence of LICENSE")
        self.assertEqual(field_text(paragraph["License"]).split(), terms.split())

    def test_the_encoding_label_table_is_under_its_own_licence_and_holder(self):
        table = "device/encoding_label_table.inc"
        holder = re.search(r"SPDX-FileCopyrightText: (.+)$", read(table), re.MULTILINE).group(1)
        paragraph = self.paragraph(table)
        self.assertEqual(paragraph["Copyright"], holder)
        name, _, _ = paragraph["License"].partition("\n")
        self.assertEqual(name, "BSD-3-Clause")
        self.assertEqual(field_text(paragraph["License"]).split(), read("LICENSES", "BSD-3-Clause.txt").split())


if __name__ == "__main__":
    unittest.main(verbosity=2)
