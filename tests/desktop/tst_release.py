# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The release as others get it. scripts/release makes the source tarball, the two packages built
from it and SHA256SUMS; made a second time from the unpacked tarball (no .git there), in another
directory and later, it gives the same bytes. The unpacked sources pass the licence check, the
release build compiles every unit with Debian's hardening flags, and the packaged programs are
hardened as hardening-check (devscripts) reads them."""

import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
VERSION = os.environ["QUORVANE_VERSION"]
REUSE = os.environ["QUORVANE_REUSE"]
NAME = f"quorvane-relays-{VERSION}"
TARBALL = f"{NAME}.tar.gz"
PROGRAMS = {"quorvane-relays": "quorvane-relays", "quorvane-relays-sim": "relay-module-sim"}
# What dpkg-buildflags gives under hardening=+all, as the release build's compile commands carry it.
HARDENING_FLAGS = ("-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection",
                   "-D_FORTIFY_SOURCE=2", "-Wformat", "-Werror=format-security")
# hardening-check's lines that must say yes. The panel's fortify line says "no, only unprotected
# functions found": its memcpy and memmove come inlined from library headers with sizes no compiler
# can know. Stack clash and control flow read "unknown" and "no" for Debian's own programs as well.
HARDENED = ("Position Independent Executable", "Stack protected", "Read-only relocations",
            "Immediate binding")
DIFF_LINES = 120


def run(*argv, cwd=None, timeout=900):
    return subprocess.run(argv, capture_output=True, text=True, cwd=cwd, timeout=timeout)


def release(tree, output):
    result = run(os.path.join(tree, "scripts", "release"), output, cwd=tree)
    if result.returncode != 0:
        raise RuntimeError(f"scripts/release in {tree} failed:\n{result.stdout}{result.stderr}")
    return output


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = cls.enterClassContext(tempfile.TemporaryDirectory(prefix="quorvane-release-"))
        cls.first = release(SOURCE_DIR, os.path.join(work, "first"))
        os.makedirs(os.path.join(work, "elsewhere", "unpacked"))
        subprocess.run(["tar", "-C", os.path.join(work, "elsewhere", "unpacked"), "-xzf",
                        os.path.join(cls.first, TARBALL)], check=True, timeout=60)
        cls.unpacked = os.path.join(work, "elsewhere", "unpacked", NAME)
        cls.second = release(cls.unpacked, os.path.join(work, "elsewhere", "second"))
        cls.architecture = run("dpkg", "--print-architecture").stdout.strip()
        cls.debs = {package: f"{package}_{VERSION}_{cls.architecture}.deb" for package in PROGRAMS}

    def path(self, *parts):
        return os.path.join(self.first, *parts)

    def test_a_directory_that_holds_no_release_is_refused_and_left_alone(self):
        # Given relatively, from where the command is typed: the directory there, not the tree's.
        with tempfile.TemporaryDirectory(prefix="quorvane-not-a-release-") as other:
            kept = os.path.join(other, "kept")
            open(kept, "w", encoding="utf-8").close()
            result = run(os.path.join(SOURCE_DIR, "scripts", "release"), ".", cwd=other, timeout=60)
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertIn(f"{os.path.realpath(other)} is not empty and holds no earlier release",
                          result.stderr)
            self.assertTrue(os.path.exists(kept))

    def test_the_release_is_the_tarball_the_packages_and_their_sums(self):
        made = sorted(name for name in os.listdir(self.first) if name != "work")
        self.assertEqual(made, sorted(["SHA256SUMS", TARBALL, *self.debs.values()]))
        with open(self.path("SHA256SUMS"), encoding="utf-8") as sums:
            listed = sorted(line.split()[1] for line in sums)
        self.assertEqual(listed, sorted([TARBALL, *self.debs.values()]))
        check = run("sha256sum", "-c", "SHA256SUMS", cwd=self.first)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_the_tarball_holds_the_tracked_files_in_one_directory_at_the_release_date(self):
        tracked = run(os.path.join(SOURCE_DIR, "scripts", "source-files"), "--tracked").stdout.split()
        with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as changelog:
            date = re.search(r"^## \S+ \((\d{4}-\d\d-\d\d)\)$", changelog.read(), re.MULTILINE).group(1)
        release_time = int(run("date", "-u", "-d", date, "+%s").stdout)
        with tarfile.open(self.path(TARBALL)) as tarball:
            members = tarball.getmembers()
        self.assertEqual(sorted(member.name for member in members), sorted(f"{NAME}/{path}" for path in tracked))
        self.assertEqual({(member.mtime, member.uid, member.gid, member.uname, member.gname)
                          for member in members}, {(release_time, 0, 0, "", "")})
        self.assertFalse([member.name for member in members if "/.git/" in member.name + "/"])

    def test_made_again_elsewhere_from_the_tarball_it_is_the_same_bytes(self):
        self.assertFalse(os.path.exists(os.path.join(self.unpacked, ".git")))
        for name in [TARBALL, *self.debs.values(), "SHA256SUMS"]:
            with self.subTest(file=name):
                first, second = self.path(name), os.path.join(self.second, name)
                with open(first, "rb") as a, open(second, "rb") as b:
                    same = a.read() == b.read()
                if not same:
                    diff = run("diffoscope", "--text", "-", "--no-progress", first, second).stdout
                    lines = diff.splitlines()
                    self.fail(f"{name} differs between the two builds; diffoscope says:\n"
                              + "\n".join(lines[:DIFF_LINES])
                              + (f"\n... ({len(lines) - DIFF_LINES} more lines)" if len(lines) > DIFF_LINES else ""))

    def test_the_unpacked_tarball_passes_the_licence_check(self):
        result = run(REUSE, "--root", self.unpacked, "lint")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])

    def test_the_release_build_compiles_every_unit_hardened(self):
        database = os.path.join(self.first, "work", NAME, "build", "release", "compile_commands.json")
        with open(database, encoding="utf-8") as commands:
            entries = json.load(commands)
        self.assertGreater(len(entries), 10)
        for entry in entries:
            with self.subTest(file=os.path.basename(entry["file"])):
                arguments = entry.get("command", " ".join(entry.get("arguments", []))).split()
                missing = [flag for flag in HARDENING_FLAGS if flag not in arguments]
                self.assertEqual(missing, [])
                # Position-independent: -fPIE in the programs' own units, -fPIC in the libraries'.
                self.assertTrue({"-fPIE", "-fPIC"} & set(arguments))
                self.assertRegex(" ".join(arguments), r" -O[23s] ", "fortification needs optimised code")

    def test_the_packaged_programs_are_hardened(self):
        with tempfile.TemporaryDirectory(prefix="quorvane-hardened-") as root:
            for deb in self.debs.values():
                result = run("dpkg-deb", "-x", self.path(deb), root)
                self.assertEqual(result.returncode, 0, result.stderr)
            reports = {}
            for program in PROGRAMS.values():
                with self.subTest(program=program):
                    report = run("hardening-check", os.path.join(root, "usr", "bin", program)).stdout
                    reports[program] = report
                    print(report, file=sys.stderr)
                    lines = dict(line.strip().split(": ", 1) for line in report.splitlines()[1:] if ": " in line)
                    for check in HARDENED:
                        self.assertTrue(lines.get(check, "").startswith("yes"), f"{check}: {lines.get(check)}")
            # The simulator's fortified calls are found; the panel's are the inlined ones above.
            self.assertRegex(reports["relay-module-sim"], r"Fortify Source functions: yes")


if __name__ == "__main__":
    unittest.main(verbosity=2)
