# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/test with a stand-in for cmake: every workflow runs whatever the ones before it did, the
table counts what each one's test step wrote, and the exit status says whether all went well. The
presets are checked to write the JUnit file where scripts/test reads it."""

import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fake_commands import SOURCE_DIR, ScratchRepository  # noqa: E402
from summary_table import rows  # noqa: E402

WORKFLOWS = ["ci", "asan", "fuzz"]
JUNIT = "ctest-junit.xml"

# cmake --workflow --preset NAME, behaving as $FAKE_<NAME> says: pass, testfail or buildfail.
CMAKE = f"""\
preset=$3
echo "cmake $*" >>"$FAKE_CALLS"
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
INSTALL_DEPS = 'echo install-deps >>"$FAKE_CALLS"\nexit "${FAKE_DEPS_STATUS:-0}"\n'


class TestScript(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("test", "test-summary")
        self.addCleanup(self.repo.cleanup)
        self.repo.fake("cmake", CMAKE)
        self.repo.fake("install-deps", INSTALL_DEPS, in_scripts=True)

    def run_script(self, **behaviour):
        return self.repo.run("test", {f"FAKE_{name.upper()}": what
                                      for name, what in behaviour.items()}, timeout=120)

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
                self.assertEqual(self.repo.recorded_calls(),
                                 ["install-deps"] + [f"cmake --workflow --preset {name}"
                                                     for name in WORKFLOWS])
                table = rows(run.stdout)
                self.assertEqual(list(table), WORKFLOWS, run.stdout)
                self.assertEqual([table[name]["result"] for name in WORKFLOWS], results)
                self.assertEqual([table[name]["failed"] for name in WORKFLOWS], failed)
                for name in WORKFLOWS:
                    self.assertRegex(table[name]["wall time"], r"^\d+m\d\ds$")
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)

    def test_terminal_shows_steps_and_tests_and_the_log_keeps_everything(self):
        run = self.run_script(ci="buildfail", asan="testfail")
        for name in WORKFLOWS:
            with self.subTest(workflow=name):
                log = self.repo.path("build", name, "workflow.log")
                self.assertIn(f"== {name}: cmake --workflow --preset {name} (output in build/{name}/"
                              "workflow.log)", run.stdout)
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
        self.assertIn("asan: probe_two failed", summary)
        self.assertIn("probe_two said why", summary)

    def test_a_failed_install_stops_before_any_workflow(self):
        run = self.run_script(deps_status="3")
        self.assertEqual(run.returncode, 3)
        self.assertEqual(self.repo.recorded_calls(), ["install-deps"])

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
        for name in WORKFLOWS:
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
