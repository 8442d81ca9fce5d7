# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The release as others get it. scripts/release makes the source tarball, the source package
dpkg-buildpackage makes of it, the two packages built from that source package alone, and
SHA256SUMS, with each build's .buildinfo and .changes beside them; made a second time from the
unpacked tarball (no .git there), in another directory and later, it gives the same bytes
(release_twice.py makes it so). Each .buildinfo records what its build used and what it made. The
unpacked sources pass the licence check, the package build compiles every unit with the flags
dpkg-buildflags gives under hardening=+all, and the packaged programs are hardened as
hardening-check (devscripts) reads them.

WindowsRelease, which the Windows build runs (tst_release_windows), does the same for the Windows
part: the installer and the zip, the same bytes from two builds; the shipped binaries carry the
release's date, not the build's time; the zip stores its files in name order at that date; every
DLL a shipped binary imports is shipped or Windows' own, and none is shipped that nothing imports;
the licences cover every source package shipped. Run with a class's name, the module runs that
class alone."""

import hashlib
import json
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from buildflags import buildflags, compile_arguments  # noqa: E402
from deb822 import paragraphs as deb822_paragraphs  # noqa: E402
from release_twice import NAME, TARBALL, made_twice  # noqa: E402

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
VERSION = os.environ["QUORVANE_VERSION"]
PROGRAMS = {"quorvane-relays": "quorvane-relays", "quorvane-relays-sim": "relay-module-sim"}
# The hardening every release's dpkg-buildflags gives under hardening=+all; Debian 13's adds
# -fstack-clash-protection and, on x86, -fcf-protection, which the compile commands then carry too.
HARDENING_FLAGS = ("-fstack-protector-strong", "-Wformat", "-Werror=format-security")
# hardening-check's lines that must say yes. The panel's fortify line says "no, only unprotected
# functions found": its memcpy and memmove come inlined from library headers with sizes no compiler
# can know. Stack clash and control flow read "unknown" and "no" for Debian's own programs as well.
HARDENED = ("Position Independent Executable", "Stack protected", "Read-only relocations",
            "Immediate binding")
DIFF_LINES = 120


def run(*argv, cwd=None, timeout=900):
    return subprocess.run(argv, capture_output=True, text=True, cwd=cwd, timeout=timeout)


def take_made_twice(test_class, part):
    made = made_twice(test_class, part)
    test_class.first, test_class.unpacked, test_class.second = made.first, made.unpacked, made.second


def assert_same_bytes(test, names):
    test.assertFalse(os.path.exists(os.path.join(test.unpacked, ".git")))
    for name in names:
        with test.subTest(file=name):
            first, second = os.path.join(test.first, name), os.path.join(test.second, name)
            with open(first, "rb") as a, open(second, "rb") as b:
                same = a.read() == b.read()
            if not same:
                diff = run("diffoscope", "--text", "-", "--no-progress", first, second).stdout
                lines = diff.splitlines()
                test.fail(f"{name} differs between the two builds; diffoscope says:\n"
                          + "\n".join(lines[:DIFF_LINES])
                          + (f"\n... ({len(lines) - DIFF_LINES} more lines)" if len(lines) > DIFF_LINES else ""))


def assert_summed(test, names, beside=()):
    """The release directory holds the tarball, names and SHA256SUMS over them, and beside them only
    the files named in beside."""
    made = sorted(name for name in os.listdir(test.first) if name != "work")
    test.assertEqual(made, sorted(["SHA256SUMS", TARBALL, *names, *beside]))
    with open(os.path.join(test.first, "SHA256SUMS"), encoding="utf-8") as sums:
        listed = sorted(line.split()[1] for line in sums)
    test.assertEqual(listed, sorted([TARBALL, *names]))
    check = run("sha256sum", "-c", "SHA256SUMS", cwd=test.first)
    test.assertEqual(check.returncode, 0, check.stdout + check.stderr)


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def release_time():
    with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as changelog:
        date = re.search(r"^## \S+ \((\d{4}-\d\d-\d\d)\)$", changelog.read(), re.MULTILINE).group(1)
    return int(run("date", "-u", "-d", date, "+%s").stdout)


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        take_made_twice(cls, "debian")
        cls.architecture = run("dpkg", "--print-architecture").stdout.strip()
        cls.debs = {package: f"{package}_{VERSION}_{cls.architecture}.deb" for package in PROGRAMS}
        cls.source_package = [f"quorvane-relays_{VERSION}.dsc", f"quorvane-relays_{VERSION}.tar.xz"]
        # Those of the source package's build and of the packages' build from it.
        cls.records = {build: [f"quorvane-relays_{VERSION}_{build}.{kind}" for kind in ("buildinfo", "changes")]
                       for build in ("source", cls.architecture)}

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

    def test_an_unknown_part_is_refused_before_anything_is_made(self):
        with tempfile.TemporaryDirectory(prefix="quorvane-no-part-") as other:
            output = os.path.join(other, "release")
            result = run(os.path.join(SOURCE_DIR, "scripts", "release"), "--only", "macos", output,
                         cwd=SOURCE_DIR, timeout=60)
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertIn("usage: scripts/release [--only debian|windows] [OUTPUT_DIR]", result.stderr)
            self.assertFalse(os.path.exists(output))

    def test_the_release_is_the_tarball_the_packages_and_their_sums(self):
        assert_summed(self, [*self.debs.values(), *self.source_package],
                      beside=[record for records in self.records.values() for record in records])

    def test_each_buildinfo_records_the_build_of_what_it_lists(self):
        for build, built in ((self.architecture, self.debs.values()), ("source", self.source_package[:1])):
            with self.subTest(build=build):
                with open(self.path(self.records[build][0]), encoding="utf-8") as buildinfo:
                    fields = deb822_paragraphs(buildinfo.read())[0]
                self.assertEqual((fields["Source"], fields["Version"]), ("quorvane-relays", VERSION))
                listed = dict((name, checksum) for checksum, _, name in
                              (line.split() for line in fields["Checksums-Sha256"].splitlines() if line.strip()))
                self.assertEqual(sorted(listed), sorted(built))
                for name, checksum in listed.items():
                    self.assertEqual(checksum, sha256(self.path(name)), name)
                installed = {line.strip().split()[0] for line in fields["Installed-Build-Depends"].splitlines()
                             if line.strip()}
                self.assertTrue({"debhelper", "dpkg-dev", "qt6-base-dev", "libcurl4-openssl-dev"} <= installed,
                                sorted(installed))

    def test_the_tarball_holds_the_tracked_files_in_one_directory_at_the_release_date(self):
        tracked = run(os.path.join(SOURCE_DIR, "scripts", "source-files"), "--tracked").stdout.split()
        with tarfile.open(self.path(TARBALL)) as tarball:
            members = tarball.getmembers()
        self.assertEqual(sorted(member.name for member in members), sorted(f"{NAME}/{path}" for path in tracked))
        self.assertEqual({(member.mtime, member.uid, member.gid, member.uname, member.gname)
                          for member in members}, {(release_time(), 0, 0, "", "")})
        self.assertFalse([member.name for member in members if "/.git/" in member.name + "/"])

    def test_made_again_elsewhere_from_the_tarball_it_is_the_same_bytes(self):
        assert_same_bytes(self, [TARBALL, *self.debs.values(), *self.source_package, "SHA256SUMS"])

    def test_the_unpacked_tarball_passes_the_licence_check(self):
        result = run(os.environ["QUORVANE_REUSE"], "--root", self.unpacked, "lint")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])

    def test_the_package_build_compiles_every_unit_with_dpkg_buildflags(self):
        # The tree unpacked from the source package, in which the packages were built.
        tree = os.path.join(self.first, "work", "build", NAME)
        multiarch = run("dpkg-architecture", "--query", "DEB_HOST_MULTIARCH").stdout.strip()
        with open(os.path.join(tree, f"obj-{multiarch}", "compile_commands.json"), encoding="utf-8") as commands:
            entries = json.load(commands)
        flags = buildflags("CXXFLAGS", "+all", tree) + buildflags("CPPFLAGS", "+all", tree)
        self.assertTrue(set(HARDENING_FLAGS) <= set(flags), flags)
        self.assertTrue(any(flag.startswith("-D_FORTIFY_SOURCE=") for flag in flags), flags)
        self.assertGreater(len(entries), 10)
        for entry in entries:
            with self.subTest(file=os.path.basename(entry["file"])):
                arguments = compile_arguments(entry)
                self.assertEqual([flag for flag in flags if flag not in arguments], [])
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


# The Windows part: what scripts/release --only windows makes, read with mingw-w64's objdump.
WINDOWS_NAME = f"{NAME}-windows-x86_64"
INSTALLER = f"{WINDOWS_NAME}-setup.exe"
ZIP = f"{WINDOWS_NAME}.zip"
# The libraries of the prefix, and the Debian packages of this machine's compiler runtime and zlib.
SHIPPED_SOURCES = ("qt6-base", "icu", "curl", "brotli", "libzstd", "gcc-mingw-w64", "mingw-w64",
                   "libz-mingw-w64")


class WindowsRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        take_made_twice(cls, "windows")
        with zipfile.ZipFile(os.path.join(cls.first, ZIP)) as archive:
            cls.entries = archive.infolist()
            cls.unzipped = cls.enterClassContext(tempfile.TemporaryDirectory(prefix="quorvane-zip-"))
            archive.extractall(cls.unzipped)
        cls.root = os.path.join(cls.unzipped, WINDOWS_NAME)

    def shipped(self, *parts):
        return os.path.join(self.root, *parts)

    def imports(self, path):
        dump = run(os.environ["QUORVANE_OBJDUMP"], "-p", path)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        return re.findall(r"^\tDLL Name: (\S+)$", dump.stdout, re.MULTILINE)

    def test_the_release_is_the_tarball_the_installer_the_zip_and_their_sums(self):
        assert_summed(self, [INSTALLER, ZIP])

    def test_made_again_elsewhere_from_the_tarball_it_is_the_same_bytes(self):
        assert_same_bytes(self, [TARBALL, INSTALLER, ZIP, "SHA256SUMS"])

    def test_the_shipped_binaries_carry_the_release_date_not_the_build_time(self):
        # The COFF header's TimeDateStamp: the linker's is left out, strip writes SOURCE_DATE_EPOCH.
        for name in ("quorvane-relays.exe", "Qt6Core.dll", "libstdc++-6.dll", "platforms/qwindows.dll"):
            with self.subTest(binary=name), open(self.shipped("bin", name), "rb") as binary:
                header = binary.read(4096)
                pe = struct.unpack_from("<I", header, 0x3C)[0]
                self.assertEqual(header[pe:pe + 4], b"PE\0\0")
                self.assertEqual(struct.unpack_from("<I", header, pe + 8)[0], release_time())

    def test_the_zip_holds_its_files_in_name_order_at_the_release_date(self):
        names = [entry.filename for entry in self.entries]
        self.assertEqual(names, sorted(names))
        self.assertTrue(all(name.startswith(f"{WINDOWS_NAME}/") for name in names), names)
        date = time.gmtime(release_time())[:6]
        self.assertEqual({entry.date_time for entry in self.entries}, {date})
        modes = {entry.filename: entry.external_attr >> 16 for entry in self.entries}
        self.assertEqual(modes[f"{WINDOWS_NAME}/bin/quorvane-relays.exe"], 0o100755)
        self.assertEqual(modes[f"{WINDOWS_NAME}/bin/Qt6Core.dll"], 0o100644)

    def test_every_dll_imported_is_shipped_or_windows_own_and_none_shipped_is_unused(self):
        windows_own = {name.lower() for name in os.listdir(os.environ["QUORVANE_WINE_WINDOWS_DLLS"])}
        binaries = [os.path.join(directory, name) for directory, _, names in os.walk(self.root)
                    for name in names if name.endswith((".exe", ".dll"))]
        shipped = {os.path.basename(path).lower() for path in binaries
                   if os.path.dirname(path) == self.shipped("bin")}
        imported = set()
        for path in binaries:
            imported |= {name.lower() for name in self.imports(path)}
        # API sets (api-ms-win-*, ext-ms-win-*) are names Windows' loader maps to its own DLLs.
        api_sets = {name for name in imported if name.startswith(("api-ms-win-", "ext-ms-win-"))}
        self.assertEqual(sorted(imported - shipped - windows_own - api_sets), [], "imported, found nowhere")
        self.assertEqual(sorted(shipped - imported), ["quorvane-relays.exe"], "shipped, imported by nothing")
        # Qt finds its plugins beside the program; without the platform plugin it cannot start.
        self.assertTrue(os.path.isfile(self.shipped("bin", "platforms", "qwindows.dll")))
        # The native style, named qmodernwindowsstyle since Qt 6.7.
        styles = os.listdir(self.shipped("bin", "styles"))
        self.assertTrue(set(styles) & {"qwindowsvistastyle.dll", "qmodernwindowsstyle.dll"},
                        f"no native style among {styles}")

    def test_the_licences_cover_every_source_package_shipped_by_version(self):
        licenses = self.shipped("licenses")
        with open(os.path.join(licenses, "SOURCES.txt"), encoding="utf-8") as note:
            listed = dict(re.findall(r"^    (\S+) (\S+)$", note.read(), re.MULTILINE))
        self.assertEqual(sorted(listed), sorted(SHIPPED_SOURCES))
        with open(os.path.join(os.environ["QUORVANE_WINDOWS_PREFIX"], "quorvane-windows-deps"),
                  encoding="utf-8") as built:
            for package, version in (line.split() for line in built):
                self.assertEqual(listed[package], version, package)
        for package in (*SHIPPED_SOURCES, "quorvane-relays"):
            with self.subTest(package=package):
                with open(os.path.join(licenses, f"{package}-copyright.txt"), encoding="utf-8") as copyright:
                    text = copyright.read()
                self.assertRegex(text, r"(?i)copyright")
                for license in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+-]*[A-Za-z0-9+])", text):
                    self.assertTrue(os.path.isfile(os.path.join(licenses, "common-licenses", f"{license}.txt")),
                                    license)
        # Qt's: the LGPL-3.0 and the GPL-3.0 it adds to; ICU's own licence file.
        with open(os.path.join(licenses, "common-licenses", "LGPL-3.txt"), encoding="utf-8") as lgpl:
            self.assertIn("GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3", lgpl.read())
        with open(os.path.join(licenses, "common-licenses", "GPL-3.txt"), encoding="utf-8") as gpl:
            self.assertIn("GNU GENERAL PUBLIC LICENSE\n                       Version 3", gpl.read())
        with open(os.path.join(licenses, "icu-LICENSE.txt"), encoding="utf-8") as icu:
            self.assertIn("UNICODE", icu.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
