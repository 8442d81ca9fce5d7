# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The README's commands work as written, and so do those of the documents in docs/ it hands its
details to. Every line of their code blocks is matched by one entry of COMMANDS below: most are run
here against this build (its build directory standing in for the one the document names), the rest
are run by another test or cannot run inside the suite, and say why. A line a document gains that no
entry knows fails the test, so nothing they show goes unchecked."""

import json
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from desktop_fixture import SIM, artifacts_workspace, fetch  # noqa: E402
from installed_tree import run  # noqa: E402
from processes import Simulator  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = "README.md"
TESTING = os.path.join("docs", "TESTING.md")
# The README and the documents it points to for what a newcomer does not need first.
DOCUMENTS = [README, TESTING, os.path.join("docs", "BEHAVIOUR.md"), os.path.join("docs", "PACKAGING.md"),
             os.path.join("docs", "LAYOUT.md")]
BUILD_DIR = os.environ["QUORVANE_BUILD_DIR"]
VERSION = os.environ["QUORVANE_VERSION"]
CMAKE = os.environ["QUORVANE_CMAKE"]
CTEST = os.environ["QUORVANE_CTEST"]

LOG_LINE = r"127\.0\.0\.1:\d+ GET .*"

# What a line of the documents' code blocks is, matched in order; the first match decides.
# A name is a method of ReadmeCommands that runs the command's check; a text is why it is not run.
COMMANDS = [
    (r"git clone <[^>]+> (?P<dir>\S+) && cd (?P=dir)", "check_git_clone"),
    (r"scripts/run\b.*", "needs a desktop session and builds build/release in the source tree; "
                         "its failure messages are tested by hand (see the closing notes)"),
    (r"scripts/test\b.*", "is the suite itself: .ci/run runs it on every change"),
    (r"QUORVANE_WINDOWS_PREFIX=\$\(scripts/windows-deps\) cmake --workflow --preset windows",
     "the windows row of scripts/test runs it"),
    (r"(?P<variable>QUORVANE_SKIP_\w+)=1 scripts/test", "check_script_variable"),
    (r"scripts/bench", "takes minutes; the bench label smoke-runs every benchmark"),
    (r"scripts/release", "tst_release_build runs it, twice, and tst_release checks what it writes"),
    (r"sha256sum -c SHA256SUMS", "tst_release checks the release's sums with it"),
    (r"ctest --test-dir (?P<dir>\S+) -L (?P<label>\w+)", "check_ctest_label"),
    (r"(?P<env>\w+)=1 ctest --test-dir (?P<dir>\S+) -R (?P<test>\w+)", "check_ctest_update_command"),
    (r"scripts/debian13-root run '(?P<command>[^']+)'", "check_command_in_root"),
    (r"cp build/debian13/root/src/(?P<path>docs/\S+) docs/", "check_copy_from_root"),
    (r"cmake --preset (?P<configure>\w+) && cmake --build --preset (?P<build>\w+)", "check_build_presets"),
    (r"sudo cmake --install (?P<dir>\S+)\s.*--prefix ~/\.local.*", "check_install_command"),
    (r"dpkg-buildpackage --unsigned-source --unsigned-changes --build=binary", "check_package_build"),
    (r"sudo apt install (?P<debs>.+)", "check_package_names"),
    (r"QT_SCALE_FACTOR=2 quorvane-relays", "the installed program at 2x: tst_package starts the "
                                           "installed panel, tst_high_dpi the same binary at 2x"),
    (r"QT_SCALE_FACTOR=2 (?P<dir>\S+)/app/quorvane-relays", "check_scaled_panel_path"),
    (r"(?P<dir>\S+)/sim/relay-module-sim --help", "check_simulator_help"),
    (r"man -l (?P<dir>\S+)/sim/relay-module-sim\.1\b.*", "check_manual_page"),
    (r"listening on 127\.0\.0\.1:6363", "check_simulator_log_sample"),
    (LOG_LINE, "a line of the sample log, checked with the sample's first line"),
    (r"curl -sS '(?P<url>[^']+)'", "check_curl"),
]


# The programs that README commands run after the build, which `scripts/run`'s install must bring.
TOOLS_AFTER_THE_BUILD = [
    ("dpkg-buildpackage --unsigned-source --unsigned-changes --build=binary",
     ["dpkg-buildpackage", "dh", "dpkg-shlibdeps"]),
    ("man -l build/release/sim/relay-module-sim.1", ["man"]),
    ("curl -sS 'http://127.0.0.1:6363/", ["curl"]),
    ("ss -ltnp 'sport = :6363'", ["ss"]),
]


def install_groups(purpose):
    """{group: [packages]} of one of scripts/install-deps' arrays (run_groups, ci_groups …)."""
    with open(os.path.join(SOURCE_DIR, "scripts", "install-deps"), encoding="utf-8") as script:
        array = re.search(rf"^{purpose}_groups=\((.*?)^\)", script.read(), re.MULTILINE | re.DOTALL)
    groups = re.findall(r'^\s*"([^:"]+): ([^"]+)"', array.group(1), re.MULTILINE)
    return {name: packages.split() for name, packages in groups}


def package_of(program):
    """The Debian package that holds the program, as dpkg knows it (under /usr or the merged /)."""
    path = shutil.which(program)
    if path is None:
        return None
    for candidate in (path, path.removeprefix("/usr")):
        found = run("dpkg-query", "-S", candidate)
        if found.returncode == 0:
            return found.stdout.split(":", 1)[0]
    return None


def code_lines(text):
    """The lines of the README's indented code blocks, without their indent."""
    lines, in_block, previous_blank = [], False, True
    for line in text.splitlines():
        if line.startswith("    ") and line.strip() and (in_block or previous_blank):
            in_block = True
            lines.append(line[4:].rstrip())
        elif line.strip():
            in_block = False
        previous_blank = not line.strip()
    return lines


def preset_binary_dir(name):
    """build/<name>, as the presets lay out their build trees (relative to the source tree)."""
    with open(os.path.join(SOURCE_DIR, "CMakePresets.json"), encoding="utf-8") as presets:
        configure = {preset["name"]: preset for preset in json.load(presets)["configurePresets"]}
    preset = configure[name]
    while "binaryDir" not in preset:
        preset = configure[preset["inherits"]]
    return preset["binaryDir"].replace("${sourceDir}/", "").replace("${presetName}", name)


def presets(kind):
    result = run(CMAKE, f"--list-presets={kind}", cwd=SOURCE_DIR)
    return set(re.findall(r'^\s+"([^"]+)"', result.stdout, re.MULTILINE))


class ReadmeCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts = {}
        for name in DOCUMENTS:
            with open(os.path.join(SOURCE_DIR, name), encoding="utf-8") as document:
                cls.texts[name] = document.read()
        # What the README itself says, and what it says with the documents it points to.
        cls.readme = cls.texts[README]
        cls.text = "\n\n".join(cls.texts.values())
        cls.lines = [(name, line) for name, text in cls.texts.items() for line in code_lines(text)]

    def assert_build_dir(self, directory):
        """A build directory the README names is the one a preset of that name builds."""
        self.assertEqual(directory, preset_binary_dir(os.path.basename(directory)))

    def listed_tests(self, *selection):
        # The tests selected alone, without the fixtures CTest would run first.
        result = run(CTEST, "--test-dir", BUILD_DIR, "-N", "-FA", ".*", *selection)
        self.assertEqual(result.returncode, 0, result.stderr)
        return re.findall(r"Test +#\d+: (\S+)", result.stdout)

    def test_every_line_is_known_and_works(self):
        self.assertGreater(len(self.lines), 10, "no code blocks found: has the README's layout changed?")
        for name, line in self.lines:
            with self.subTest(document=name, line=line):
                self.check_line(line)

    def check_line(self, line, must_run=False):
        """Runs the check of the COMMANDS entry the line matches; must_run: one that only explains
        itself fails."""
        entry = next(((pattern, what) for pattern, what in COMMANDS if re.fullmatch(pattern, line)), None)
        self.assertIsNotNone(entry, "a README command that this test neither runs nor explains")
        pattern, what = entry
        self.assertTrue(hasattr(self, what) or not must_run, f"{line} is not checked here")
        if hasattr(self, what):
            getattr(self, what)(**re.fullmatch(pattern, line).groupdict())

    # The commands, each checked against this build.

    def check_git_clone(self, dir):
        top = run("git", "-C", SOURCE_DIR, "rev-parse", "--show-toplevel").stdout.strip()
        if top != os.path.realpath(SOURCE_DIR):
            self.skipTest("the source tree is not a git checkout of its own (a release tarball)")
        with tempfile.TemporaryDirectory(prefix="quorvane-clone-") as scratch:
            result = run("git", "clone", "--quiet", SOURCE_DIR, dir, cwd=scratch)
            self.assertEqual(result.returncode, 0, result.stderr)
            # The README's next commands run from the clone's top.
            self.assertTrue(os.access(os.path.join(scratch, dir, "scripts", "run"), os.X_OK))

    def check_script_variable(self, variable):
        # tst_test_script runs scripts/test with it set; here only that it is the name the script reads.
        with open(os.path.join(SOURCE_DIR, "scripts", "test"), encoding="utf-8") as script:
            self.assertIn(f'"${{{variable}:-}}" = 1', script.read())

    def check_command_in_root(self, command):
        # The root holds a copy of this tree at /src, so the command is one of the README's own.
        self.check_line(command, must_run=True)

    def check_copy_from_root(self, path):
        # The Debian 13 picture, which the README shows at its top.
        self.assertTrue(os.path.isfile(os.path.join(SOURCE_DIR, path)))
        self.assertIn(f"]({path})", self.readme)

    def check_ctest_label(self, dir, label):
        self.assert_build_dir(dir)
        self.assertTrue(self.listed_tests("-L", f"^{label}$"), f"no test carries the label {label}")

    def check_ctest_update_command(self, env, dir, test):
        self.assert_build_dir(dir)
        self.assertEqual(self.listed_tests("-R", f"^{test}$"), [test])
        with open(os.path.join(SOURCE_DIR, "tests", "desktop", f"{test}.py"), encoding="utf-8") as script:
            self.assertIn(env, script.read(), "the test does not read the variable the README sets")

    def check_build_presets(self, configure, build):
        self.assertIn(configure, presets("configure"))
        self.assertIn(build, presets("build"))

    def check_install_command(self, dir):
        # tst_install runs `cmake --install <build> --prefix <fresh directory>` and checks the tree.
        self.assert_build_dir(dir)
        self.assertEqual(self.listed_tests("-R", "^tst_install$"), ["tst_install"])

    def check_package_build(self):
        # scripts/release runs this dpkg-buildpackage in the tree unpacked from the source package,
        # whose packages tst_package reads.
        self.assertTrue(os.access(os.path.join(SOURCE_DIR, "debian", "rules"), os.X_OK))
        self.assertEqual(self.listed_tests("-R", "^tst_package$"), ["tst_package"])

    def check_package_names(self, debs):
        """The files named are what dpkg-buildpackage makes, in the directory above the tree:
        <package>_<this version>_<architecture>.deb."""
        names = [os.path.basename(path) for path in debs.split()]
        self.assertEqual(names, [f"quorvane-relays_{VERSION}_*.deb", f"quorvane-relays-sim_{VERSION}_*.deb"])
        self.assertEqual({os.path.dirname(path) for path in debs.split()}, {".."})

    def check_scaled_panel_path(self, dir):
        # tst_high_dpi starts this very program with QT_SCALE_FACTOR=2 and measures its window.
        self.assert_build_dir(dir)
        self.assertTrue(os.access(os.environ["QUORVANE_PANEL"], os.X_OK))
        self.assertEqual(os.path.relpath(os.environ["QUORVANE_PANEL"], BUILD_DIR),
                         os.path.join("app", "quorvane-relays"))
        self.assertEqual(self.listed_tests("-R", "^tst_high_dpi$"), ["tst_high_dpi"])

    def check_simulator_help(self, dir):
        self.assert_build_dir(dir)
        self.assertEqual(os.path.relpath(SIM, BUILD_DIR), os.path.join("sim", "relay-module-sim"))
        result = run(SIM, "--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("Usage: relay-module-sim"), result.stdout)

    def check_manual_page(self, dir):
        self.assert_build_dir(dir)
        env = dict(os.environ, MANPAGER="cat", MANWIDTH="80", LANG="C.UTF-8")
        result = run("man", "--warnings", "-l", os.path.join(BUILD_DIR, "sim", "relay-module-sim.1"), env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "", "warnings")
        self.assertIn("relay-module-sim", result.stdout)

    def check_simulator_log_sample(self):
        """The sample log is what the simulator prints for those requests, but for the ports."""
        sample = [line for _, line in self.lines if re.fullmatch(LOG_LINE, line)]
        self.assertTrue(sample, "no request lines in the sample")
        with artifacts_workspace() as workspace, \
                Simulator(workspace, SIM, port=0, log_secrets=False) as simulator:
            printed = []
            for line in sample:
                target = line.split(" GET ", 1)[1].replace("***", os.environ["QUORVANE_DEFAULT_PASSWORD"])
                fetch(f"http://127.0.0.1:{simulator.port}{target}")
                printed.append(simulator.next_line())
        def without_ports(lines):
            return [re.sub(r":\d+( |$)", r":PORT\1", line) for line in lines]
        # The listening line is the simulator's first, which starting it has already checked.
        self.assertEqual(without_ports(printed), without_ports(sample))

    def check_curl(self, url):
        if os.environ["QUORVANE_DEFAULT_PASSWORD"] != "relay":
            self.skipTest("this build's simulator has another default password")
        with artifacts_workspace() as workspace, \
                Simulator(workspace, SIM) as simulator:
            result = run("curl", "-sS", "--noproxy", "*", "--max-time", "10",
                         url.replace("127.0.0.1:6363", f"127.0.0.1:{simulator.port}"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("<?xml"), result.stdout)
        self.assertIn("<Relay1>", result.stdout)

    # What the README and its documents say around their commands.

    def test_the_readme_links_every_document_it_hands_details_to(self):
        # A document of DOCUMENTS that the README does not link is one a newcomer never finds.
        for name in DOCUMENTS[1:]:
            with self.subTest(document=name):
                self.assertIn(f"]({name})", self.readme)

    def test_the_test_groups_are_the_labels(self):
        listed = re.search(r"the groups are: (.*?)\.\s", self.texts[TESTING], re.DOTALL)
        self.assertIsNotNone(listed, f"{TESTING} no longer lists the test groups")
        without_asides = re.sub(r"\([^)]*\)", "", re.sub(r"\s+", " ", listed.group(1)))
        named = {name.strip() for name in re.split(r",| and ", without_asides)}
        result = run(CTEST, "--test-dir", BUILD_DIR, "--print-labels")
        labels = set(re.findall(r"^  (\S+)$", result.stdout, re.MULTILINE))
        self.assertEqual(named, labels)

    def test_workflows_named_are_workflow_presets(self):
        named = set(re.findall(r"cmake --workflow --preset (\w+)", self.text))
        self.assertLessEqual({"ci", "asan", "fuzz", "dev"}, named)
        self.assertLessEqual(named, presets("workflow"))
        for name in named:
            with self.subTest(workflow=name):
                self.assertIn(f"build/{name}", self.text)
                self.assertEqual(preset_binary_dir(name), f"build/{name}")

    def test_the_placeholder_captions_are_the_windows(self):
        said = re.search(r"placeholder captions, (.+?) for relays 1 to 16", re.sub(r"\s+", " ", self.readme))
        self.assertIsNotNone(said, "the README no longer shows the captions before the first Refresh")
        first, last = said.group(1).split(" … ")
        shown = first.split(", ")
        placeholders = window_layout.PLACEHOLDERS
        self.assertEqual(len(placeholders), 16)
        self.assertEqual((shown, last), (placeholders[:len(shown)], placeholders[-1]))
        # What "…" leaves out counts on from the last one shown, one a box.
        number = int(re.fullmatch(r"Check(\d+)", shown[-1]).group(1))
        self.assertEqual(placeholders[len(shown) - 1:],
                         [f"Check{n}" for n in range(number, number + 17 - len(shown))])

    def test_the_install_groups_named_are_scripts_run_s(self):
        said = re.search(r"`scripts/run` what building and running need .*?\(the groups (.*?)\)",
                         re.sub(r"\s+", " ", self.readme))
        self.assertIsNotNone(said, "the README no longer names what scripts/run installs")
        named = re.split(r", | and ", said.group(1))
        self.assertEqual(named, list(install_groups("run")))

    def test_the_commands_after_the_build_have_what_scripts_run_installs(self):
        # A new user follows the README on a minimal Debian: after scripts/run's install, each
        # command it shows must find its programs.
        run_packages = {package for packages in install_groups("run").values() for package in packages}
        for command, programs in TOOLS_AFTER_THE_BUILD:
            with self.subTest(command=command):
                self.assertIn(command, self.readme)
                for program in programs:
                    self.assertIn(package_of(program), run_packages, f"{program} is not installed by "
                                  "scripts/run")

    def test_what_must_be_there_first_is_named_before_the_first_command(self):
        # git clone comes before any install, and sudo is what installs.
        first = re.search(r"What must be there first: (.*?)\. ", re.sub(r"\s+", " ", self.readme))
        self.assertIsNotNone(first, "the README no longer says what must be there first")
        for needed in ("git", "sudo"):
            self.assertIn(needed, first.group(1))
        self.assertLess(self.readme.index("What must be there first"), self.readme.index("    git clone"))

    def test_the_configure_line_explained_is_the_only_package_not_found(self):
        explained = re.findall(r"`(-- Could NOT find [^`]+)`", self.text)
        self.assertEqual(len(explained), 1, "the documents explain one configure line")
        with tempfile.TemporaryDirectory(prefix="quorvane-configure-") as scratch:
            result = run(CMAKE, "-S", SOURCE_DIR, "-B", scratch, "-G", "Ninja", "-DBUILD_TESTING=OFF")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        not_found = [line for line in (result.stdout + result.stderr).splitlines()
                     if line.startswith("-- Could NOT find")]
        self.assertEqual([line[:len(explained[0])] for line in not_found], explained, not_found)

    def test_the_windows_files_named_are_this_versions_two(self):
        # Their names as scripts/release writes them are tst_release_windows' to check.
        named = set(re.findall(r"quorvane-relays-[0-9.]+-windows-x86_64(?:-setup\.exe|\.zip)", self.text))
        self.assertEqual(named, {f"quorvane-relays-{VERSION}-windows-x86_64-setup.exe",
                                 f"quorvane-relays-{VERSION}-windows-x86_64.zip"})

    def test_the_windows_libraries_shipped_are_those_of_this_release(self):
        """scripts/windows-deps builds the Debian sources of the release it runs on: qtbase of the
        host Qt's own version, ICU and curl as new as the archive has them, which the machine's own
        development packages are too."""
        version = r"(\d+(?:\.\d+)*)"
        claim = re.search(rf"on Debian (\d+) qtbase {version}, ICU {version} and curl {version}",
                          " ".join(self.readme.split()))
        self.assertIsNotNone(claim, "the Windows section names no versions")
        with open("/etc/os-release", encoding="utf-8") as os_release:
            release = dict(re.findall(r'^(\w+)="?([^"\n]*)"?$', os_release.read(), re.MULTILINE))
        if release.get("ID") != "debian" or release.get("VERSION_ID") != claim.group(1):
            self.skipTest(f"the versions named are Debian {claim.group(1)}'s")
        for package, shown in zip(("qt6-base-dev", "libicu-dev", "libcurl4-openssl-dev"), claim.groups()[1:]):
            with self.subTest(package=package):
                upstream = run("dpkg-query", "-W", "-f=${source:Upstream-Version}", package).stdout
                self.assertEqual(re.sub(r"[+~].*", "", upstream), shown)

    def test_versions_shown_are_this_version(self):
        shown = set(re.findall(r"(?:relay-module-sim |_)(\d+\.\d+\.\d+)\b", self.text))
        self.assertEqual(shown, {VERSION})


if __name__ == "__main__":
    unittest.main(verbosity=2)
