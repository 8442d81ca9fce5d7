# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/test with stand-ins for cmake, the Windows libraries and the Debian 13 root: every workflow
runs whatever the ones before it did, the table counts what each one's test step wrote, a row per
release, and the exit status says whether all went well. The presets are checked to write the JUnit file where scripts/test
reads it."""

import json
import os
import platform
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fake_commands import SOURCE_DIR, ScratchRepository  # noqa: E402
from process_groups import all_end_within  # noqa: E402
from summary_table import rows  # noqa: E402

WORKFLOWS = ["ci", "asan", "fuzz"]
JUNIT = "ctest-junit.xml"
ROOT = "Debian 13 root"
WINDOWS = "Windows (Wine)"
WINDOWS_PREFIX = "/cache/windows/0123456789abcdef"


def this_release():
    """The release scripts/test names this machine's rows after, read as it reads it."""
    fields = platform.freedesktop_os_release()
    return f"{fields['NAME'].removesuffix(' GNU/Linux')} {fields.get('VERSION_ID', '')}"


HOST = this_release()
# On Debian 13 itself the root is skipped: the machine's own rows are that release's.
ROOT_RUNS = HOST != "Debian 13"

# cmake --workflow --preset NAME, behaving as $FAKE_<NAME> says: pass, testfail or buildfail.
CMAKE = f"""\
preset=$3
echo "cmake $*" >>"$FAKE_CALLS"
[ "$preset" = windows ] && echo "windows prefix $QUORVANE_WINDOWS_PREFIX" >>"$FAKE_CALLS"
eval "behaviour=\\${{FAKE_$(echo "$preset" | tr a-z A-Z):-pass}}"
echo "Executing workflow step 1 of 3: configure preset \\"$preset\\""
echo "-- configure chatter"
echo "warning on stderr" >&2
if [ "$behaviour" = buildfail ]; then
    echo "probe.cpp:1: error: it broke"
    exit 1
fi
echo "Executing workflow step 3 of 3: test preset \\"$preset\\""
status=run
[ "$behaviour" = testfail ] && status=fail
echo "1/2 Test #1: probe_one ....   Passed    0.01 sec"
echo "2/2 Test #2: probe_two ....   $status    0.01 sec"
cat >"build/$preset/{JUNIT}" <<XML
<testsuite name="probe" tests="2">
<testcase name="probe_one" status="run"><system-out>ok</system-out></testcase>
<testcase name="probe_two" status="$status"><system-out>probe_two said why</system-out></testcase>
</testsuite>
XML
[ "$behaviour" = testfail ] && exit 8
exit 0
"""
# sudo -n succeeds when $FAKE_SUDO_CACHED is 1, sudo -v unless $FAKE_SUDO_REFUSES is 1.
SUDO = """\
echo "sudo $*" >>"$FAKE_CALLS"
case "$1" in
    -n) [ "${FAKE_SUDO_CACHED:-0}" = 1 ] ;;
    -v) [ "${FAKE_SUDO_REFUSES:-0}" != 1 ] ;;
    *) exec "$@" ;;
esac
"""
# Leaves its PID behind, so that the test can see whether it outlived the run.
SLEEP = 'echo $$ >>"$FAKE_CALLS.sleep"\nexec /bin/sleep "$@"\n'
# Keeps the QUORVANE_SKIP_WINDOWS it was run with apart from the calls, which read the same either way.
INSTALL_DEPS = ('echo "install-deps $*" >>"$FAKE_CALLS"\n'
                'echo "${QUORVANE_SKIP_WINDOWS-unset}" >>"$FAKE_CALLS.skip-windows"\n'
                'exit "${FAKE_DEPS_STATUS:-0}"\n')
# scripts/windows-deps, failing when $FAKE_WINDOWS_DEPS says fail: the prefix on standard output,
# its progress on standard error.
WINDOWS_DEPS = f"""\
echo "windows-deps${{*:+ $*}}" >>"$FAKE_CALLS"
echo "  qt6-base 6.4.2 ..." >&2
if [ "${{FAKE_WINDOWS_DEPS:-pass}}" = fail ]; then
    echo "scripts/windows-deps: building qt6-base failed" >&2
    exit 1
fi
echo "{WINDOWS_PREFIX}"
"""
# scripts/debian13-root, behaving as $FAKE_ROOT says: pass, testfail or makefail.
DEBIAN13_ROOT = f"""\
echo "debian13-root $*" >>"$FAKE_CALLS"
behaviour=${{FAKE_ROOT:-pass}}
if [ "$1" = make ]; then
    echo "debootstrap chatter"
    if [ "$behaviour" = makefail ]; then
        echo "scripts/debian13-root: could not make the Debian 13 root: debootstrap failed" >&2
        exit 1
    fi
    exit 0
fi
[ "$1" = run ] && exit 0
echo "Executing workflow step 3 of 3: test preset \\"$2\\""
junit=build/debian13/root/src/build/$2/{JUNIT}
mkdir -p "$(dirname "$junit")"
status=run
[ "$behaviour" = testfail ] && status=fail
echo '<testsuite><testcase name="in_root" status="'$status'"/></testsuite>' >"$junit"
[ "$behaviour" = testfail ] && exit 8
exit 0
"""


class TestScript(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("test", "test-summary")
        self.addCleanup(self.repo.cleanup)
        self.repo.fake("cmake", CMAKE)
        self.repo.fake("install-deps", INSTALL_DEPS, in_scripts=True)
        self.repo.fake("debian13-root", DEBIAN13_ROOT, in_scripts=True)
        self.repo.fake("windows-deps", WINDOWS_DEPS, in_scripts=True)

    def run_script(self, skip_root=False, skip_windows=False, **behaviour):
        env = {f"FAKE_{name.upper()}": what for name, what in behaviour.items()}
        if skip_root:
            env["QUORVANE_SKIP_DEBIAN13"] = "1"
        if skip_windows:
            env["QUORVANE_SKIP_WINDOWS"] = "1"
        return self.repo.run("test", env, timeout=120)

    WINDOWS_CALLS = ["cmake --workflow --preset windows", f"windows prefix {WINDOWS_PREFIX}"]
    HOST_CALLS = (["install-deps test"] + [f"cmake --workflow --preset {name}" for name in WORKFLOWS]
                  + WINDOWS_CALLS)
    ROOT_CALLS = ["debian13-root make", "debian13-root run scripts/install-deps ci",
                  "debian13-root workflow ci"]

    def calls_but_windows_deps(self):
        """The calls in order, without the Windows libraries' build, which runs in the background."""
        return [call for call in self.repo.recorded_calls() if call != "windows-deps"]

    def assert_calls(self, host=HOST_CALLS, root=ROOT_CALLS if ROOT_RUNS else (), windows_deps=True):
        """The stand-ins were called as given: this machine's in order, and the root's in order. The
        root is made in the background while this machine's workflows run, so the two interleave;
        but the root is made only after the install, and its workflow runs only after all of them."""
        calls = self.repo.recorded_calls()
        deps = [call for call in calls if call.split()[0] == "windows-deps"]
        self.assertEqual(deps, ["windows-deps"] if windows_deps else [])
        if windows_deps:
            # Built in the background after the install, and before the windows workflow uses them.
            built = calls.index(deps[0])
            self.assertLess(calls.index("install-deps test"), built)
            if "cmake --workflow --preset windows" in calls:
                self.assertLess(built, calls.index("cmake --workflow --preset windows"))
        calls = [call for call in calls if call not in deps]
        self.assertEqual([call for call in calls if not call.startswith("debian13-root ")], list(host))
        self.assertEqual([call for call in calls if call.startswith("debian13-root ")], list(root))
        if root:
            self.assertEqual(calls[0], "install-deps test")
        if "debian13-root workflow ci" in root:
            self.assertEqual(calls[-1], "debian13-root workflow ci")

    def test_every_workflow_runs_and_the_table_counts_each(self):
        # A stale result from an earlier run must not stand in for a build that failed now.
        os.makedirs(self.repo.path("build", "ci"))
        with open(self.repo.path("build", "ci", JUNIT), "w", encoding="utf-8") as stale:
            stale.write('<testsuite><testcase name="old" status="run"/></testsuite>')
        for label, behaviour, results, failed, status in [
            ("all pass", {}, ["passed", "passed", "passed"], ["0", "0", "0"], 0),
            ("a build and a test fail", {"ci": "buildfail", "asan": "testfail"},
             ["BUILD FAILED", "FAILED", "passed"], ["-", "1", "0"], 1),
            ("only the last fails", {"fuzz": "testfail"}, ["passed", "passed", "FAILED"],
             ["0", "0", "1"], 1),
        ]:
            with self.subTest(label):
                if os.path.exists(self.repo.calls):
                    os.remove(self.repo.calls)
                run = self.run_script(**behaviour)
                self.assert_calls()
                table = rows(run.stdout)
                self.assertEqual(list(table), [(name, HOST) for name in WORKFLOWS]
                                 + [("windows", WINDOWS), ("ci", ROOT)], run.stdout)
                self.assertEqual(table["windows", WINDOWS]["result"], "passed")
                self.assertEqual(self.install_deps_skipped_windows()[-1], "unset")
                self.assertEqual([table[name, HOST]["result"] for name in WORKFLOWS], results)
                self.assertEqual([table[name, HOST]["failed"] for name in WORKFLOWS], failed)
                for name in WORKFLOWS:
                    self.assertRegex(table[name, HOST]["wall time"], r"^\d+m\d\ds$")
                self.assertEqual(table["ci", ROOT]["result"], "passed" if ROOT_RUNS else "skipped")
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)

    def test_terminal_shows_steps_and_tests_and_the_log_keeps_everything(self):
        run = self.run_script(ci="buildfail", asan="testfail")
        for name in WORKFLOWS:
            with self.subTest(workflow=name):
                log = self.repo.path("build", name, "workflow.log")
                self.assertIn(f"== {name} on {HOST}: cmake --workflow --preset {name} (output in "
                              f"build/{name}/workflow.log)", run.stdout)
                self.assertIn(f'Executing workflow step 1 of 3: configure preset "{name}"', run.stdout)
                with open(log, encoding="utf-8") as file:
                    kept = file.read()
                self.assertIn("-- configure chatter", kept)
                self.assertIn("warning on stderr", kept)
        live, summary = run.stdout.split("\n---- ", 1)
        self.assertNotIn("-- configure chatter", live)
        self.assertNotIn("warning on stderr", live + run.stderr)
        self.assertIn("1/2 Test #1: probe_one", live)
        # What went wrong is shown above the table: the build's last lines, the failed test's output.
        self.assertIn("probe.cpp:1: error: it broke", summary)
        self.assertIn(f"asan ({HOST}): probe_two failed", summary)
        self.assertIn("probe_two said why", summary)

    def test_a_failed_install_stops_before_any_workflow(self):
        run = self.run_script(deps_status="3")
        self.assertEqual(run.returncode, 3)
        self.assert_calls(host=["install-deps test"], root=[], windows_deps=False)

    @unittest.skipUnless(ROOT_RUNS, "on Debian 13 the root is not made")
    def test_the_debian13_root_is_a_row_of_its_own(self):
        for label, behaviour, result, note, status in [
            ("passes", "pass", "passed", "", 0),
            ("a test fails in it", "testfail", "FAILED", "", 1),
            ("it cannot be made", "makefail", "NOT RUN",
             "scripts/debian13-root: could not make the Debian 13 root: debootstrap failed "
             "(log: build/debian13/make-root.log)", 1),
        ]:
            with self.subTest(label):
                if os.path.exists(self.repo.calls):
                    os.remove(self.repo.calls)
                run = self.run_script(root=behaviour)
                row = rows(run.stdout)["ci", ROOT]
                self.assertEqual((row["result"], row["note"]), (result, note), run.stdout)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assert_calls(root=self.ROOT_CALLS[:1] if behaviour == "makefail" else self.ROOT_CALLS)
        with open(self.repo.path("build", "debian13", "make-root.log"), encoding="utf-8") as log:
            self.assertIn("debootstrap chatter", log.read())

    @unittest.skipUnless(ROOT_RUNS, "on Debian 13 the root is not made")
    def test_through_sudo_the_password_is_asked_for_once_at_the_start(self):
        # The root is made after the workflows, in the foreground, where sudo's ticket holds; sudo
        # asks before anything runs unless it needs no password, and its ticket is kept fresh by a
        # process that ends with the run.
        self.repo.fake("id", 'echo 1000\n')
        self.repo.fake("sudo", SUDO)
        self.repo.fake("sleep", SLEEP)
        for label, cached, asked in [("a password is needed", "0", ["sudo -n true", "sudo -v"]),
                                     ("none is", "1", ["sudo -n true"])]:
            with self.subTest(label):
                for kept in (self.repo.calls, self.repo.calls + ".sleep"):
                    if os.path.exists(kept):
                        os.remove(kept)
                run = self.run_script(sudo_cached=cached)
                self.assertEqual(self.calls_but_windows_deps(), asked + self.HOST_CALLS + self.ROOT_CALLS)
                self.assertEqual(rows(run.stdout)["ci", ROOT]["result"], "passed", run.stdout)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertTrue(self.naps_end(), "the ticket's keeper outlived the run")

    def naps_end(self, timeout=5.0):
        """True once every `sleep` the run started has ended."""
        naps = self.repo.calls + ".sleep"
        with open(naps, encoding="utf-8") if os.path.exists(naps) else open(os.devnull) as file:
            pids = [int(pid) for pid in file.read().split()]
        return all_end_within(pids, timeout)

    @unittest.skipUnless(ROOT_RUNS, "on Debian 13 the root is not made")
    def test_a_refused_sudo_stops_the_run_before_anything_and_says_how_to_do_without(self):
        self.repo.fake("id", 'echo 1000\n')
        self.repo.fake("sudo", SUDO)
        run = self.run_script(sudo_refuses="1")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(self.repo.recorded_calls(), ["sudo -n true", "sudo -v"])
        self.assertIn("QUORVANE_SKIP_DEBIAN13=1", run.stderr)

    def test_without_the_root_sudo_is_not_asked_for_by_the_script_itself(self):
        self.repo.fake("id", 'echo 1000\n')
        self.repo.fake("sudo", SUDO)
        run = self.run_script(skip_root=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(self.calls_but_windows_deps(), self.HOST_CALLS)

    def test_skipping_the_root_leaves_it_alone_and_passes(self):
        run = self.run_script(skip_root=True, root="makefail")
        self.assert_calls(root=[])
        row = rows(run.stdout)["ci", ROOT]
        self.assertEqual(row["result"], "skipped")
        self.assertEqual(row["note"], "QUORVANE_SKIP_DEBIAN13=1" if ROOT_RUNS else
                         "this machine runs Debian 13: the rows above are that release's")
        self.assertEqual(run.returncode, 0, run.stdout)

    def test_windows_under_wine_is_a_row_of_its_own(self):
        for label, behaviour, result, note, status in [
            ("passes", {}, "passed", "", 0),
            ("a test fails under Wine", {"windows": "testfail"}, "FAILED", "", 1),
            ("its libraries cannot be built", {"windows_deps": "fail"}, "NOT RUN",
             "scripts/windows-deps: building qt6-base failed (log: build/windows/windows-deps.log)", 1),
        ]:
            with self.subTest(label):
                if os.path.exists(self.repo.calls):
                    os.remove(self.repo.calls)
                run = self.run_script(**behaviour)
                row = rows(run.stdout)["windows", WINDOWS]
                self.assertEqual((row["result"], row["note"]), (result, note), run.stdout)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                # The workflow is given the prefix the libraries are in, and runs only when they are.
                self.assert_calls(host=self.HOST_CALLS[:-2] if "windows_deps" in behaviour else self.HOST_CALLS)
        with open(self.repo.path("build", "windows", "windows-deps.log"), encoding="utf-8") as log:
            self.assertIn("qt6-base 6.4.2 ...", log.read())
        self.assertIn("== windows under Wine: scripts/windows-deps (build/windows/windows-deps.log), then "
                      "cmake --workflow --preset windows (output in build/windows/workflow.log)", run.stdout)

    def install_deps_skipped_windows(self):
        """What QUORVANE_SKIP_WINDOWS install-deps saw on each call."""
        with open(self.repo.calls + ".skip-windows", encoding="utf-8") as file:
            return file.read().split()

    def test_skipping_windows_builds_nothing_for_it_and_passes(self):
        run = self.run_script(skip_windows=True, windows="buildfail", windows_deps="fail")
        self.assert_calls(host=self.HOST_CALLS[:-2], windows_deps=False)
        # install-deps leaves out the Windows packages too.
        self.assertEqual(self.install_deps_skipped_windows(), ["1"])
        row = rows(run.stdout)["windows", WINDOWS]
        self.assertEqual((row["result"], row["note"]), ("skipped", "QUORVANE_SKIP_WINDOWS=1"))
        self.assertEqual(run.returncode, 0, run.stdout)

    def test_presets_write_the_junit_file_where_the_script_reads_it(self):
        with open(os.path.join(SOURCE_DIR, "CMakePresets.json"), encoding="utf-8") as file:
            presets = json.load(file)

        def resolved(kind, name, *keys):
            by_name = {preset["name"]: preset for preset in presets[kind]}
            pending = [name]
            while pending:
                preset = by_name[pending.pop(0)]
                value = preset
                for key in keys:
                    value = value.get(key) if isinstance(value, dict) else None
                if value is not None:
                    return value
                inherits = preset.get("inherits", [])
                pending.extend([inherits] if isinstance(inherits, str) else inherits)
            return None

        workflows = {preset["name"]: preset["steps"] for preset in presets["workflowPresets"]}
        for name in WORKFLOWS + ["windows"]:
            with self.subTest(workflow=name):
                steps = {step["type"]: step["name"] for step in workflows[name]}
                configure = steps["configure"]
                binary_dir = resolved("configurePresets", configure, "binaryDir")
                self.assertEqual(re.sub(r"\$\{presetName\}", configure, binary_dir),
                                 f"${{sourceDir}}/build/{name}")
                # A relative path is taken inside the build tree.
                self.assertEqual(resolved("testPresets", steps["test"], "output", "outputJUnitFile"),
                                 JUNIT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
