# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/install-deps against stand-ins for dpkg-query, apt-get, id and sudo: silent when nothing
is missing, one line per group of missing packages, apt-get's output in the log and shown only when
it fails; `run` installs only what building and running need, `ci` what the ci workflow adds,
`test` everything."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fake_commands import ScratchRepository  # noqa: E402

# $FAKE_MISSING names the packages dpkg-query reports as not installed ("ALL": every one).
DPKG_QUERY = """\
for package; do :; done
echo "$package" >>"$FAKE_CALLS.queried"
case " $FAKE_MISSING " in
    " ALL "|*" $package "*) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
esac
printf 'install ok installed'
"""
# Talks on both streams as apt-get does; fails the subcommand named in $FAKE_APT_FAIL.
APT_GET = """\
echo "sudo=${FAKE_SUDO:-0} frontend=${DEBIAN_FRONTEND:-} apt-get $*" >>"$FAKE_CALLS"
echo "Reading package lists... Done"
echo "W: chatter on stderr" >&2
if [ "$1" = "${FAKE_APT_FAIL:-}" ]; then
    echo "E: Unable to locate package for $1" >&2
    exit 100
fi
"""
ID = '[ "$1" = -u ] && echo "$FAKE_UID"\n'
SUDO = 'FAKE_SUDO=1 exec "$@"\n'

ANNOUNCEMENT = re.compile(r"Installing ([a-zA-Z][^:]*): (\S+(?: \S+)*)")
INSTALL_OPTIONS = "install -y --no-install-recommends"
# What scripts/run needs: a compiler, the libraries and fonts to draw the window with, and what the
# README's commands use after it (cpack, man, curl, ss); no X server, checker or fuzzer.
RUN_GROUPS = ["build tools", "libraries", "fonts", "packaging", "manual pages", "troubleshooting"]
# What only the windows workflow uses, left out with QUORVANE_SKIP_WINDOWS=1.
WINDOWS_GROUPS = ["Windows cross-build", "Windows under Wine", "Windows installer"]


class InstallDeps(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("install-deps")
        self.addCleanup(self.repo.cleanup)
        for name, body in [("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("id", ID),
                           ("sudo", SUDO)]:
            self.repo.fake(name, body)
        self.log = self.repo.path("build", "install-deps.log")

    def install(self, missing, uid=0, apt_fails="", purpose=("test",), env=None):
        return self.repo.run("install-deps", {"FAKE_MISSING": " ".join(missing),
                                              "FAKE_UID": str(uid), "FAKE_APT_FAIL": apt_fails,
                                              **(env or {})},
                             arguments=purpose)

    def announced(self, stdout):
        """{group: [packages]} from the lines printed, failing on any other line."""
        groups = {}
        for line in stdout.splitlines():
            match = ANNOUNCEMENT.fullmatch(line)
            self.assertIsNotNone(match, f"unexpected line {line!r}")
            self.assertNotIn(match.group(1), groups, "a group announced twice")
            groups[match.group(1)] = match.group(2).split()
        return groups

    def queried(self):
        with open(self.repo.calls + ".queried", encoding="utf-8") as file:
            return file.read().split()

    def test_nothing_missing_touches_nothing_and_says_nothing(self):
        for purpose in ["run", "test"]:
            with self.subTest(purpose=purpose):
                run = self.install([], purpose=(purpose,))
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))
                self.assertEqual(self.repo.recorded_calls(), [])
                self.assertFalse(os.path.exists(self.log))
                self.assertGreater(len(self.queried()), 0)

    def test_missing_packages_are_announced_by_group_and_installed_quietly(self):
        for uid, sudo in [(0, "sudo=0"), (1000, "sudo=1")]:
            with self.subTest(uid=uid):
                if os.path.exists(self.repo.calls):
                    os.remove(self.repo.calls)
                run = self.install(["xvfb", "xdotool", "clang"], uid=uid)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                groups = self.announced(run.stdout)
                self.assertIn(["xvfb", "xdotool"], groups.values())
                self.assertIn(["clang"], groups.values())
                self.assertEqual(len(groups), 2, run.stdout)
                update, install = self.repo.recorded_calls()
                self.assertRegex(update, f"^{sudo} frontend=\\S* apt-get update$")
                self.assertEqual(install, f"{sudo} frontend=noninteractive apt-get "
                                          f"{INSTALL_OPTIONS} xvfb xdotool clang")
                with open(self.log, encoding="utf-8") as log:
                    kept = log.read()
                self.assertIn("Reading package lists... Done", kept)
                self.assertIn("W: chatter on stderr", kept)

    def test_every_package_of_every_group_is_asked_for_and_installed_once(self):
        run = self.install(["ALL"])
        self.assertEqual(run.returncode, 0, run.stderr)
        groups = self.announced(run.stdout)
        announced = [package for packages in groups.values() for package in packages]
        self.assertEqual(announced, self.queried())
        self.assertEqual(len(set(announced)), len(announced), "a package listed twice")
        self.assertEqual(self.repo.recorded_calls()[-1],
                         f"sudo=0 frontend=noninteractive apt-get {INSTALL_OPTIONS} "
                         + " ".join(announced))

    def test_run_installs_what_building_and_running_need_and_test_the_rest_too(self):
        installed = {}
        for purpose in ["run", "ci", "test"]:
            if os.path.exists(self.repo.calls):
                os.remove(self.repo.calls)
            run = self.install(["ALL"], purpose=(purpose,))
            self.assertEqual(run.returncode, 0, run.stderr)
            installed[purpose] = self.announced(run.stdout)
        self.assertEqual(list(installed["run"]), RUN_GROUPS)
        self.assertIn("qt6-base-dev", installed["run"]["libraries"])
        self.assertEqual({group: installed["test"][group] for group in RUN_GROUPS}, installed["run"])
        # ci: everything but the fuzzing toolchain, the root and the Windows build, which only other
        # workflows use.
        self.assertEqual(set(installed["test"]) - set(installed["ci"]),
                         {"fuzzing", "Debian 13 root", *WINDOWS_GROUPS})
        self.assertEqual({group: installed["test"][group] for group in installed["ci"]}, installed["ci"])
        self.assertGreater(len(installed["ci"]), len(RUN_GROUPS))

    def test_skipping_windows_leaves_out_its_groups_and_nothing_else(self):
        installed = {}
        asked = {}
        for label, env in [("whole", {}), ("skipped", {"QUORVANE_SKIP_WINDOWS": "1"}),
                           ("not skipped", {"QUORVANE_SKIP_WINDOWS": "0"})]:
            if os.path.exists(self.repo.calls):
                os.remove(self.repo.calls)
            run = self.install(["ALL"], env=env)
            self.assertEqual(run.returncode, 0, run.stderr)
            installed[label] = self.announced(run.stdout)
            asked[label] = self.repo.recorded_calls()[-1].split()
        self.assertEqual(installed["not skipped"], installed["whole"])
        self.assertEqual(set(installed["whole"]) - set(installed["skipped"]), set(WINDOWS_GROUPS))
        self.assertEqual({group: installed["whole"][group] for group in installed["skipped"]},
                         installed["skipped"])
        # apt-get is asked for none of their packages.
        for package in ["wine", "nsis", "g++-mingw-w64-x86-64-posix"]:
            self.assertIn(package, asked["whole"])
            self.assertNotIn(package, asked["skipped"])
        # Only `test` has Windows groups: the others are the same either way.
        for purpose in ["run", "ci"]:
            with self.subTest(purpose=purpose):
                plain = self.announced(self.install(["ALL"], purpose=(purpose,)).stdout)
                skipping = self.announced(self.install(["ALL"], purpose=(purpose,),
                                                       env={"QUORVANE_SKIP_WINDOWS": "1"}).stdout)
                self.assertEqual(skipping, plain)

    def test_the_windows_build_installs_the_64_bit_compilers_alone(self):
        # The mingw-w64 metapackage and the i686 or win32-thread compilers would bring 32-bit
        # toolchains the build never runs.
        run = self.install(["ALL"])
        packages = [package for group in WINDOWS_GROUPS for package in self.announced(run.stdout)[group]]
        for package in ["g++-mingw-w64-x86-64-posix", "mingw-w64-x86-64-dev", "wine64"]:
            self.assertIn(package, packages)
        for package in packages:
            with self.subTest(package=package):
                self.assertNotEqual(package, "mingw-w64")
                self.assertNotRegex(package, r"i686|win32")

    def test_a_missing_or_unknown_purpose_is_refused_before_anything_is_queried(self):
        for purpose in [(), ("bench",), ("run", "test")]:
            with self.subTest(purpose=purpose):
                run = self.install(["ALL"], purpose=purpose)
                self.assertEqual(run.returncode, 2)
                self.assertIn("usage: scripts/install-deps run|ci|test", run.stderr)
                self.assertEqual(self.repo.recorded_calls(), [])
                self.assertFalse(os.path.exists(self.repo.calls + ".queried"))

    def test_apt_failure_shows_its_whole_output_and_fails(self):
        for failing, calls in [("update", 1), ("install", 2)]:
            with self.subTest(failing=failing):
                if os.path.exists(self.repo.calls):
                    os.remove(self.repo.calls)
                run = self.install(["xvfb"], apt_fails=failing)
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(len(self.announced(run.stdout)), 1)
                self.assertEqual(len(self.repo.recorded_calls()), calls)
                self.assertIn("Reading package lists... Done", run.stderr)
                self.assertIn(f"E: Unable to locate package for {failing}", run.stderr)
                self.assertIn(self.log, run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
