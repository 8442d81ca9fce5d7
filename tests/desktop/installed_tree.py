# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""What an installed panel must hold, checked in a file tree laid out under a prefix: the program
and the simulator with their manual pages, the desktop entry, the AppStream metainfo and the hicolor
icons, each where the others say. Used on the `cmake --install` tree and on the Debian packages'
contents alike."""

import configparser
import os
import re
import subprocess
import urllib.parse
import xml.etree.ElementTree as ElementTree

import manual_pages
from desktop_fixture import artifacts_workspace, fetch
from processes import Simulator
from rgb_image import RgbImage
from window_layout import TITLE

DESKTOP_ID = "quorvane-relays.desktop"
METAINFO = "com.quorvane.relays.metainfo.xml"
PROGRAMS = ("quorvane-relays", "relay-module-sim")
ICON_SIZES = (32, 64)
# The one problem appstreamcli may report: the project has no web site to name, and AppStream 1.0
# (Debian 13) warns of the missing homepage URL where 0.16 (Debian 12) does not.
ACCEPTED_APPSTREAM_WARNING = "url-homepage-missing"


def run(*argv, timeout=120, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=timeout, **kwargs)


def gzip_header_problems(path):
    """How a gzip file falls short of `gzip -9n`, which Debian asks for so that the same text always
    gives the same bytes: no file name, no time stamp, best compression."""
    with open(path, "rb") as compressed:
        header = compressed.read(10)
    if header[:3] != b"\x1f\x8b\x08":
        return ["not gzip"]
    problems = []
    if header[3] & 0x08:
        problems.append("keeps the file name")
    if header[4:8] != bytes(4):
        problems.append("keeps a time stamp")
    if header[8] != 2:
        problems.append("not compressed with -9")
    return problems


def served_relay_names(simulator_path):
    """(number, name) of each relay in the state document a freshly started simulator serves."""
    password = urllib.parse.quote(os.environ["QUORVANE_DEFAULT_PASSWORD"], safe="")
    with artifacts_workspace() as workspace, Simulator(workspace, simulator_path) as simulator:
        document = ElementTree.fromstring(
            fetch(f"http://127.0.0.1:{simulator.port}/current_state.xml?pw={password}"))
    return [(int(relay.tag.removeprefix("Relay")), relay.findtext("Name")) for relay in document]


class InstalledTree:
    def __init__(self, prefix):
        self.prefix = prefix

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    @property
    def desktop_file(self):
        return self.path("share", "applications", DESKTOP_ID)

    @property
    def metainfo_file(self):
        return self.path("share", "metainfo", METAINFO)

    def desktop_entry(self):
        parser = configparser.ConfigParser(interpolation=None, strict=True)
        parser.optionxform = str  # keys are case-sensitive
        with open(self.desktop_file, encoding="utf-8") as entry:
            parser.read_file(entry)
        return dict(parser["Desktop Entry"])

    def metainfo(self):
        return ElementTree.parse(self.metainfo_file).getroot()

    def manual_page(self, program):
        return self.path("share", "man", "man1", program + ".1.gz")


class TreeChecks:
    """Mixed into a TestCase that sets self.tree to an InstalledTree."""

    tree = None
    version = None

    def test_programs_are_installed(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                path = self.tree.path("bin", program)
                self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)

    def test_programs_carry_no_runpath(self):
        # They link only system libraries; a RUNPATH would make the loader look elsewhere first.
        for program in PROGRAMS:
            with self.subTest(program=program):
                dynamic = run("readelf", "--dynamic", self.tree.path("bin", program))
                self.assertEqual(dynamic.returncode, 0, dynamic.stderr)
                self.assertIn("(NEEDED)", dynamic.stdout)
                search_paths = re.findall(r"\((?:RUNPATH|RPATH)\).*", dynamic.stdout)
                self.assertEqual(search_paths, [])

    def test_desktop_entry_passes_desktop_file_validate(self):
        result = run("desktop-file-validate", self.tree.desktop_file)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout + result.stderr, "", "warnings or hints")

    def assert_appstream_accepts(self, command, path):
        """appstreamcli COMMAND reports no error and no warning but the accepted one, and fails
        (exit status 3) only when it reports that one."""
        result = run("appstreamcli", command, "--no-net", path)
        output = result.stdout + result.stderr
        # validate-tree indents its lines under the file they are about.
        problems = re.findall(r"^\s*([EW]: .*)$", result.stdout, re.MULTILINE)
        accepted = [line for line in problems if line.endswith(": " + ACCEPTED_APPSTREAM_WARNING)]
        self.assertEqual([line for line in problems if line not in accepted], [], output)
        self.assertLessEqual(len(accepted), 1, output)
        self.assertEqual(result.returncode, 3 if accepted else 0, output)

    def test_metainfo_passes_appstreamcli_validate(self):
        self.assert_appstream_accepts("validate", self.tree.metainfo_file)
        # The whole tree: the metainfo's launchable must be an installed desktop entry.
        self.assert_appstream_accepts("validate-tree", self.tree.prefix)

    def test_desktop_entry_starts_the_installed_program(self):
        entry = self.tree.desktop_entry()
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], TITLE)
        self.assertTrue(entry.get("Comment"))
        self.assertIn("Utility", entry["Categories"].split(";"))
        self.assertEqual(entry["Terminal"], "false")
        program = entry["Exec"].split()[0]
        self.assertEqual(program, "quorvane-relays")
        self.assertTrue(os.access(self.tree.path("bin", program), os.X_OK))
        # Qt names the X window class after the executable, which lets docks match window and entry.
        self.assertEqual(entry["StartupWMClass"], program)

    def test_icon_is_in_the_hicolor_theme(self):
        icon = self.tree.desktop_entry()["Icon"]
        hicolor = self.tree.path("share", "icons", "hicolor")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                picture = RgbImage.load(os.path.join(hicolor, f"{size}x{size}", "apps", icon + ".png"))
                self.assertEqual(picture.size, (size, size))
        svg = ElementTree.parse(os.path.join(hicolor, "scalable", "apps", icon + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("viewBox"), "0 0 32 32")

    def test_metainfo_agrees_with_the_desktop_entry(self):
        entry = self.tree.desktop_entry()
        info = self.tree.metainfo()
        self.assertEqual(info.get("type"), "desktop-application")
        self.assertEqual(info.findtext("id") + ".metainfo.xml", METAINFO)
        self.assertEqual(info.findtext("launchable[@type='desktop-id']"), DESKTOP_ID)
        self.assertEqual(info.findtext("name"), entry["Name"])
        self.assertEqual(info.findtext("summary"), entry["Comment"])
        self.assertEqual(info.findtext("icon[@type='stock']"), entry["Icon"])
        # The simulator has a package of its own; the metainfo describes the panel's.
        binaries = [element.text for element in info.findall("provides/binary")]
        self.assertEqual(binaries, ["quorvane-relays"])
        newest = info.find("releases/release")
        self.assertEqual(newest.get("version"), self.version,
                         "the newest release (CHANGELOG.md's newest entry) is not this version")

    def test_manual_pages_are_compressed_as_debian_asks_and_clean(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                page = self.tree.manual_page(program)
                self.assertEqual(gzip_header_problems(page), [])
                self.assertEqual(manual_pages.warnings(page), "")
                title = re.search(r'^\.TH (\S+) 1 \S+ "([^"]*)"', manual_pages.source(page), re.MULTILINE)
                self.assertIsNotNone(title, "no .TH line")
                self.assertEqual(title.groups(), (program.upper(), f"{program} {self.version}"))

    def test_panel_manual_gives_the_defaults_of_this_build(self):
        fields = manual_pages.section(manual_pages.render(self.tree.manual_page("quorvane-relays")), "FIELDS")
        text = " ".join(line.strip() for line in fields)
        for field, default in (("IP", os.environ["QUORVANE_DEFAULT_ADDRESS"]), ("Port", "6363"),
                               ("Password", os.environ["QUORVANE_DEFAULT_PASSWORD"])):
            with self.subTest(field=field):
                self.assertRegex(text, rf"\b{field}\b.*?Default: {re.escape(default)}[.,]")

    def test_simulator_manual_documents_the_options_of_its_help(self):
        help_text = run(self.tree.path("bin", "relay-module-sim"), "--help", timeout=10).stdout
        manual = manual_pages.render(self.tree.manual_page("relay-module-sim"))
        tags = manual_pages.manual_tag_lines(manual)
        for option in manual_pages.help_options(help_text):
            with self.subTest(option=option):
                self.assertTrue(any(tag == option or tag.startswith(option + " ") for tag in tags),
                                f"no OPTIONS entry starts with {option!r}: {tags}")
        names = manual_pages.help_option_names(help_text)
        self.assertLessEqual({"--port", "--help", "-h", "--version"}, names)
        self.assertEqual(manual_pages.manual_option_names(manual), names)

    def test_simulator_help_and_manual_list_the_relay_names_it_serves(self):
        simulator = self.tree.path("bin", "relay-module-sim")
        served = served_relay_names(simulator)
        self.assertEqual([number for number, _ in served], list(range(1, 17)))
        help_text = run(simulator, "--help", timeout=10).stdout
        self.assertEqual(manual_pages.help_relay_names(help_text), served)
        manual = manual_pages.render(self.tree.manual_page("relay-module-sim"))
        self.assertEqual(manual_pages.numbered_list(manual_pages.section(manual, "DEFAULT RELAY NAMES")),
                         served)

    def test_simulator_names_this_version(self):
        result = run(self.tree.path("bin", "relay-module-sim"), "--version", timeout=10)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, f"relay-module-sim {self.version}\n", ""))
