# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The Debian packages of the release (debian/, built by scripts/release from the source package as a
build daemon builds them), quorvane-relays (the panel) and quorvane-relays-sim (the simulator): their
control fields, their runtime dependencies, their files and documents, what lintian says of them, of
the source package and of both .changes, and the packaged programs at work once both are unpacked
into one fresh directory (no chroot and no dpkg -i: the programs link only system libraries)."""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from deb822 import paragraphs as deb822_paragraphs  # noqa: E402
from desktop_fixture import Desktop, ShownPanel, artifacts_workspace  # noqa: E402
from installed_tree import InstalledTree, TreeChecks, run  # noqa: E402
from release_twice import made_twice  # noqa: E402

VERSION = os.environ["QUORVANE_VERSION"]
SOURCE_PACKAGE = "quorvane-relays"

# For each package: its program; what it depends on besides the packages of the libraries it links,
# which dpkg-shlibdeps finds and whose names differ between releases (libqt6core6 on Debian 12,
# libqt6core6t64 on Debian 13), so the test asks this system for them; what it recommends; and the
# packages it must never depend on. Qt finds its platform plugins only at run time, so no library
# dependency brings them.
PACKAGES = {
    "quorvane-relays": {
        "program": "quorvane-relays",
        "depends_besides_libraries": {"qt6-qpa-plugins"},
        "recommends": {"qt6-wayland", "hicolor-icon-theme"},
        "never": ("libcpp-httplib",),
    },
    "quorvane-relays-sim": {
        "program": "relay-module-sim",
        "depends_besides_libraries": set(),
        "recommends": set(),
        "never": ("libqt6", "qt6-", "libcurl", "libicu"),
    },
}


def package_names(relations):
    """The package names in a Depends or Recommends field, alternatives included, versions left out."""
    return {re.split(r"[\s(:]", choice.strip())[0]
            for clause in relations.split(",") for choice in clause.split("|") if choice.strip()}


def owning_package(library):
    """The Debian package that ships a library path as ldd resolved it (with or without /usr)."""
    for path in (library, "/usr" + library):
        result = run("dpkg", "-S", path)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    return None


def lintian_tags(path):
    """lintian's tags for a package, a source package or a .changes (and all it lists), as (code,
    line): E error, W warning, I info, P pedantic, O overridden, and so on."""
    result = run("lintian", "--display-info", "--pedantic", "--show-overrides", "--fail-on", "none", path)
    if result.returncode != 0:
        raise RuntimeError("lintian failed: " + result.stdout + result.stderr)
    return [(line[0], line) for line in result.stdout.splitlines() if re.match(r"^[A-Z]: ", line)]


class DebianPackages(TreeChecks, unittest.TestCase):
    version = VERSION

    @classmethod
    def setUpClass(cls):
        made = made_twice(cls, "debian").first
        cls.architecture = run("dpkg", "--print-architecture").stdout.strip()
        cls.debs = {package: os.path.join(made, f"{package}_{VERSION}_{cls.architecture}.deb")
                    for package in PACKAGES}
        # The upload records of the source package's build and of the packages' build from it.
        cls.changes = {build: os.path.join(made, f"{SOURCE_PACKAGE}_{VERSION}_{build}.changes")
                       for build in ("source", cls.architecture)}
        cls.dsc = os.path.join(made, f"{SOURCE_PACKAGE}_{VERSION}.dsc")
        # Both in one directory, as a system with both installed has them.
        work = cls.enterClassContext(tempfile.TemporaryDirectory(prefix="quorvane-deb-"))
        cls.root = os.path.join(work, "root")
        for deb in cls.debs.values():
            result = run("dpkg-deb", "-x", deb, cls.root)
            if result.returncode != 0:
                raise RuntimeError("dpkg-deb -x failed: " + result.stderr)
        cls.tree = InstalledTree(os.path.join(cls.root, "usr"))
        cls.read_packages()
        cls.lintian = {package: lintian_tags(deb) for package, deb in cls.debs.items()}
        # Each .changes brings what it lists along (the source package, the packages), and lintian
        # checks the .changes itself too.
        cls.lintian.update({f"{build}.changes": lintian_tags(changes) for build, changes in cls.changes.items()})

    @classmethod
    def read_packages(cls):
        """Each package's control fields and the paths of the regular files and links it ships (as
        /usr/...), read once."""
        cls.controls, cls.contents = {}, {}
        for package, deb in cls.debs.items():
            control = run("dpkg-deb", "-f", deb)
            listing = run("dpkg-deb", "--contents", deb)
            if control.returncode != 0 or listing.returncode != 0:
                raise RuntimeError("dpkg-deb failed: " + control.stderr + listing.stderr)
            cls.controls[package] = deb822_paragraphs(control.stdout)[0]
            cls.contents[package] = {line.split(None, 5)[5].split(" -> ")[0].removeprefix(".")
                                     for line in listing.stdout.splitlines() if not line.startswith("d")}

    def field(self, package, name):
        return self.controls[package].get(name, "")

    def files(self, package):
        return self.contents[package]

    def test_control_fields(self):
        for package in PACKAGES:
            with self.subTest(package=package):
                self.assertEqual(self.field(package, "Package"), package)
                # dpkg leaves Source out of the package of the same name, which it then means.
                self.assertEqual(self.field(package, "Source") or package, SOURCE_PACKAGE)
                self.assertEqual(self.field(package, "Version"), VERSION)
                self.assertEqual(self.field(package, "Architecture"), self.architecture)
                self.assertTrue(self.field(package, "Maintainer"))
                self.assertTrue(self.field(package, "Section"))
                synopsis, _, extended = self.field(package, "Description").partition("\n")
                self.assertTrue(synopsis and extended.strip(), "a synopsis and a longer description")
        self.assertNotEqual(self.field("quorvane-relays", "Description"),
                            self.field("quorvane-relays-sim", "Description"))

    def linked_library_packages(self, program):
        """{soname: the package that ships it here} for each library a packaged program links, as
        the loader resolves it on this system."""
        path = self.tree.path("bin", program)
        needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", path).stdout)
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", path).stdout, re.MULTILINE))
        self.assertIn("libc.so.6", needed)
        missing = [soname for soname in needed if soname not in resolved]
        self.assertEqual(missing, [], "not found on this system")
        return {soname: owning_package(resolved[soname]) for soname in needed}

    def test_relations_name_what_each_program_needs_and_only_that(self):
        for package, expected in PACKAGES.items():
            with self.subTest(package=package):
                libraries = self.linked_library_packages(expected["program"])
                self.assertNotIn(None, libraries.values(), f"a library no package ships: {libraries}")
                depends = package_names(self.field(package, "Depends"))
                self.assertEqual(depends, set(libraries.values()) | expected["depends_besides_libraries"],
                                 f"libraries linked: {libraries}")
                self.assertEqual(package_names(self.field(package, "Recommends")), expected["recommends"])
                strays = {name for name in depends if name.startswith(expected["never"])}
                self.assertEqual(strays, set(), "the other program's libraries")

    def test_each_package_ships_its_own_program_and_documents(self):
        for package, expected in PACKAGES.items():
            with self.subTest(package=package):
                files = self.files(package)
                program = expected["program"]
                self.assertEqual({path for path in files if path.startswith("/usr/bin/")},
                                 {f"/usr/bin/{program}"})
                self.assertEqual({path for path in files if path.startswith("/usr/share/man/")},
                                 {f"/usr/share/man/man1/{program}.1.gz"})
                self.assertEqual({path for path in files if path.startswith("/usr/share/doc/")},
                                 {f"/usr/share/doc/{package}/copyright",
                                  f"/usr/share/doc/{package}/changelog.gz"})
        # dpkg refuses to install two packages that ship the same file.
        self.assertEqual(self.files("quorvane-relays") & self.files("quorvane-relays-sim"), set())

    def test_each_changes_lists_what_its_build_made(self):
        # What lintian reads through them: the source package's build, and the packages' from it.
        made = {"source": {os.path.basename(self.dsc), f"{SOURCE_PACKAGE}_{VERSION}.tar.xz"},
                self.architecture: {os.path.basename(deb) for deb in self.debs.values()}}
        for build, changes in self.changes.items():
            with self.subTest(build=build), open(changes, encoding="utf-8") as record:
                fields = deb822_paragraphs(record.read())[0]
                listed = {line.split()[-1] for line in fields["Files"].splitlines() if line.strip()}
                self.assertEqual(listed, made[build] | {f"{SOURCE_PACKAGE}_{VERSION}_{build}.buildinfo"})
        with open(self.dsc, encoding="utf-8") as dsc:
            source = deb822_paragraphs(dsc.read())[0]
        self.assertEqual((source["Source"], source["Version"]), (SOURCE_PACKAGE, VERSION))
        self.assertEqual(package_names(source["Binary"]), set(PACKAGES))

    def test_lintian_finds_no_error_or_warning(self):
        for package, tags in self.lintian.items():
            with self.subTest(package=package):
                for _, line in tags:
                    print(line, file=sys.stderr)
                self.assertEqual([line for code, line in tags if code in "EW"], [])

    def test_lintian_finds_the_programs_hardened_and_stripped(self):
        # Its hardening and section tags are infos; an override (O:) says why one does not apply.
        for package, tags in self.lintian.items():
            with self.subTest(package=package):
                self.assertEqual([line for code, line in tags if code != "O" and re.search(
                    r": (hardening-no-\S+|binary-has-unneeded-section)\b", line)], [])

    def test_no_file_outside_usr(self):
        self.assertEqual(os.listdir(self.root), ["usr"])

    def test_packaged_program_opens_its_window(self):
        with artifacts_workspace() as workspace, Desktop(workspace) as desktop, \
                ShownPanel(desktop, self.tree.path("bin", "quorvane-relays"),
                           log_name="packaged-panel.log") as panel:
            self.assertEqual(desktop.x.geometry(panel.window)[2:], window_layout.client_size())
            self.assertTrue(panel.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
