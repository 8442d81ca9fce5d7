# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The Debian package from `cpack -G DEB`: its control fields, its runtime dependencies, its files,
and the packaged program opening its window once unpacked into a fresh directory (no chroot and no
dpkg -i: the program links only system libraries)."""

import contextlib
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from installed_tree import PROGRAMS, TITLE, InstalledTree, TreeChecks, run  # noqa: E402
from processes import DbusSession, Panel, Workspace, Xvfb  # noqa: E402
from x_display import XDisplay  # noqa: E402

CPACK = os.environ["QUORVANE_CPACK"]
BUILD_DIR = os.environ["QUORVANE_BUILD_DIR"]
VERSION = os.environ["QUORVANE_VERSION"]

# The runtime packages of Qt 6 Widgets and libcurl on Debian 12.
REQUIRED = {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libcurl4"}


def package_names(depends):
    """The package names in a Depends field, alternatives included, versions left out."""
    return {re.split(r"[\s(:]", choice.strip())[0]
            for clause in depends.split(",") for choice in clause.split("|") if choice.strip()}


def owning_package(library):
    """The Debian package that ships a library path as ldd resolved it (with or without /usr)."""
    for path in (library, "/usr" + library):
        result = run("dpkg", "-S", path)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    return None


class DebianPackage(TreeChecks, unittest.TestCase):
    version = VERSION

    @classmethod
    def setUpClass(cls):
        cls.stack = contextlib.ExitStack()
        try:
            work = cls.stack.enter_context(tempfile.TemporaryDirectory(prefix="quorvane-deb-"))
            result = run(CPACK, "-G", "DEB", "-B", work, "--config",
                         os.path.join(BUILD_DIR, "CPackConfig.cmake"), cwd=BUILD_DIR)
            if result.returncode != 0:
                raise RuntimeError("cpack failed: " + result.stdout + result.stderr)
            debs = [name for name in os.listdir(work) if name.endswith(".deb")]
            if len(debs) != 1:
                raise RuntimeError(f"cpack made {debs}")
            cls.deb = os.path.join(work, debs[0])
            cls.root = os.path.join(work, "root")
            result = run("dpkg-deb", "-x", cls.deb, cls.root)
            if result.returncode != 0:
                raise RuntimeError("dpkg-deb -x failed: " + result.stderr)
            cls.tree = InstalledTree(os.path.join(cls.root, "usr"))
        except BaseException:
            cls.stack.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.stack.close()

    def field(self, name):
        result = run("dpkg-deb", "-f", self.deb, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "quorvane-relays")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), run("dpkg", "--print-architecture").stdout.strip())
        self.assertTrue(self.field("Maintainer"))
        self.assertTrue(self.field("Description"))

    def test_depends_names_qt_widgets_and_libcurl(self):
        depends = package_names(self.field("Depends"))
        self.assertLessEqual(REQUIRED, depends, f"Depends: {self.field('Depends')}")

    def test_depends_covers_every_library_the_programs_link(self):
        depends = package_names(self.field("Depends"))
        for program in PROGRAMS:
            path = self.tree.path("bin", program)
            needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", path).stdout)
            resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", path).stdout, re.MULTILINE))
            self.assertIn("libc.so.6", needed)
            for soname in needed:
                with self.subTest(program=program, library=soname):
                    self.assertIn(soname, resolved, "not found on this system")
                    self.assertIn(owning_package(resolved[soname]), depends)

    def test_no_file_outside_usr(self):
        self.assertEqual(os.listdir(self.root), ["usr"])

    def test_packaged_program_opens_its_window(self):
        with Workspace(os.environ.get("QUORVANE_ARTIFACTS")) as workspace, Xvfb(workspace) as xvfb, \
                DbusSession(workspace, xvfb.display) as bus, \
                Panel(workspace, self.tree.path("bin", "quorvane-relays"), xvfb.display, bus.address,
                      log_name="packaged-panel.log") as panel:
            x = XDisplay(xvfb.display)
            window = x.find_window(TITLE)
            self.assertIsNotNone(window, "no window: " + panel.log())
            self.assertEqual(x.geometry(window)[2:], window_layout.client_size())
            self.assertTrue(panel.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
