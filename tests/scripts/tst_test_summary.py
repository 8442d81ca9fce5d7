# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/test-summary: the counts in its table and its exit status, from JUnit files written the
way CTest writes them, from one that CTest itself writes, and with none at all for a failed build."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from summary_table import rows  # noqa: E402

SUMMARY = os.path.join(os.environ["QUORVANE_SOURCE_DIR"], "scripts", "test-summary")
CMAKE = os.environ["QUORVANE_CMAKE"]
CTEST = os.environ["QUORVANE_CTEST"]
HOST = "Debian 12"  # the release every workflow here ran on, unless a test says otherwise


def testcase(name, status, output="", skipped=None):
    """One <testcase> as CTest writes it: status run, fail, notrun or disabled."""
    child = {"fail": '<failure message=""/>'}.get(status, "")
    if skipped is not None:
        child = f'<skipped message="{skipped}"/>'
    escaped = output.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return (f'<testcase name="{name}" classname="{name}" time="0.1" status="{status}">{child}'
            f"<system-out>{escaped}</system-out></testcase>")


PASS = testcase("passes", "run", "fine\n")
FAIL = testcase("fails", "fail", "expected 1, got 2 <&>\n")
SKIP = testcase("skips", "notrun", "port 6363 is taken\n", skipped="SKIP_RETURN_CODE=77")
SKIP_BY_OUTPUT = testcase("skips_by_output", "notrun", "SKIPPED\n",
                          skipped="SKIP_REGULAR_EXPRESSION_MATCHED")
DISABLED = testcase("disabled", "disabled", "Disabled")
NO_EXECUTABLE = testcase("gone", "notrun", "Unable to find executable: x",
                         skipped="Unable to find executable")
NO_FIXTURE = testcase("needs_setup", "notrun", "Failed test dependencies: setup",
                      skipped="Fixture dependency failed")


class Summary(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="quorvane-summary-")
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as file:
            file.write(text)
        return self.path(name)

    def junit(self, name, *cases):
        return self.write(name, '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="x" tests="'
                          f'{len(cases)}">\n' + "\n".join(cases) + "\n</testsuite>")

    def summarise(self, *workflows, not_run=(), release=HOST):
        """Runs the summary on (name, exit status, seconds, JUnit path, log path) tuples of
        workflows that ran on the release, and (name, release, skipped|failed, reason) tuples of
        workflows that did not run."""
        argv = [sys.executable, SUMMARY]
        for name, *fields in workflows:
            argv += ["--workflow", name, release, *map(str, fields)]
        for fields in not_run:
            argv += ["--not-run", *fields]
        run = subprocess.run(argv, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.stderr, "")
        return run.returncode, run.stdout

    def test_counts_and_result_of_one_workflow(self):
        missing = self.path("no-such-junit.xml")
        cases = [
            # exit status, test cases (None: no JUnit file), expected row, summary's exit status
            ("all pass", 0, [PASS, PASS],
             {"result": "passed", "tests": "2", "passed": "2", "failed": "0", "skipped": "0"}, 0),
            ("one fails", 8, [PASS, FAIL, PASS],
             {"result": "FAILED", "tests": "3", "passed": "2", "failed": "1", "skipped": "0"}, 1),
            ("skipped and disabled tests do not fail it", 0, [PASS, SKIP, SKIP_BY_OUTPUT, DISABLED],
             {"result": "passed", "tests": "4", "passed": "1", "failed": "0", "skipped": "3"}, 0),
            # CTest files these under <skipped> but fails the run for them.
            ("a test that could not start fails", 8, [PASS, NO_EXECUTABLE, NO_FIXTURE],
             {"result": "FAILED", "tests": "3", "passed": "1", "failed": "2", "skipped": "0"}, 1),
            ("a failed test fails it whatever the exit status", 0, [FAIL],
             {"result": "FAILED", "failed": "1"}, 1),
            ("a failed step fails it although every test passed", 2, [PASS],
             {"result": "FAILED", "passed": "1", "failed": "0",
              "note": "exit status 2 although no test failed"}, 1),
            ("no JUnit file after a failed build", 1, None,
             {"result": "BUILD FAILED", "tests": "-", "passed": "-", "failed": "-",
              "note": "configure or build failed, no tests ran"}, 1),
            ("no JUnit file although the workflow succeeded", 0, None,
             {"result": "NO RESULTS", "tests": "-", "note": f"it wrote no {missing}"}, 1),
        ]
        log = self.write("workflow.log", "the log\n")
        for label, exit_status, tests, expected, summary_status in cases:
            with self.subTest(label):
                junit = missing if tests is None else self.junit("junit.xml", *tests)
                status, output = self.summarise(("ci", exit_status, 83.4, junit, log))
                row = rows(output)["ci", HOST]
                self.assertEqual({key: row[key] for key in expected}, expected, output)
                self.assertEqual(row["wall time"], "1m23s")
                self.assertEqual(status, summary_status, output)

    def test_unreadable_junit_file_fails_the_workflow(self):
        junit = self.write("junit.xml", "<testsuite><testcase name='cut off'")
        status, output = self.summarise(("ci", 0, 1, junit, self.write("log", "")))
        self.assertEqual(rows(output)["ci", HOST]["result"], "NO RESULTS")
        self.assertIn(f"cannot read {junit}", output)
        self.assertEqual(status, 1)

    def test_one_failed_workflow_among_several_fails_the_run(self):
        good = self.junit("good.xml", PASS, SKIP)
        bad = self.junit("bad.xml", PASS, FAIL)
        log = self.write("build.log", "".join(f"build line {n}\n" for n in range(1, 101)))
        for label, workflows, expected_results, expected_status in [
            ("all pass", [("ci", 0, 60, good, log), ("asan", 0, 600, good, log)],
             {"ci": "passed", "asan": "passed"}, 0),
            ("a test fails in the second", [("ci", 0, 60, good, log), ("asan", 8, 600, bad, log),
                                            ("fuzz", 0, 70, good, log)],
             {"ci": "passed", "asan": "FAILED", "fuzz": "passed"}, 1),
            ("the last does not build", [("ci", 0, 60, good, log), ("asan", 0, 600, good, log),
                                         ("fuzz", 1, 5, self.path("none.xml"), log)],
             {"ci": "passed", "asan": "passed", "fuzz": "BUILD FAILED"}, 1),
        ]:
            with self.subTest(label):
                status, output = self.summarise(*workflows)
                table = rows(output)
                self.assertEqual(list(table), [(workflow[0], HOST) for workflow in workflows])
                self.assertEqual({name: row["result"] for (name, _), row in table.items()},
                                 expected_results)
                self.assertEqual(status, expected_status, output)
                self.assertEqual(output.rstrip().splitlines()[-1],
                                 "All workflows passed." if expected_status == 0 else
                                 "Failed: " + ", ".join(f"{name} ({HOST})" for name, result in
                                                        expected_results.items()
                                                        if result != "passed") + ".")

    def test_a_row_per_release_and_workflows_that_did_not_run(self):
        good = self.junit("good.xml", PASS, SKIP)
        log = self.write("build.log", "")
        for label, not_run, expected_row, expected_status in [
            ("skipped on purpose", ("ci", "Debian 13 root", "skipped", "QUORVANE_SKIP_DEBIAN13=1"),
             {"result": "skipped", "tests": "-", "wall time": "-", "note": "QUORVANE_SKIP_DEBIAN13=1"}, 0),
            ("could not start", ("ci", "Debian 13 root", "failed", "debootstrap failed"),
             {"result": "NOT RUN", "tests": "-", "note": "debootstrap failed"}, 1),
        ]:
            with self.subTest(label):
                status, output = self.summarise(("ci", 0, 60, good, log), ("asan", 0, 60, good, log),
                                                not_run=[not_run])
                table = rows(output)
                self.assertEqual(list(table), [("ci", HOST), ("asan", HOST), ("ci", "Debian 13 root")])
                self.assertEqual(table["ci", HOST]["result"], "passed")
                row = table["ci", "Debian 13 root"]
                self.assertEqual({key: row[key] for key in expected_row}, expected_row, output)
                self.assertEqual(status, expected_status, output)
                if expected_status:
                    self.assertIn("ci (Debian 13 root): did not run: debootstrap failed", output)
                    self.assertEqual(output.rstrip().splitlines()[-1], "Failed: ci (Debian 13 root).")
                else:
                    self.assertEqual(output.rstrip().splitlines()[-1], "All workflows passed.")

    def test_the_same_workflow_on_two_releases_is_told_apart(self):
        good = self.junit("good.xml", PASS)
        bad = self.junit("bad.xml", PASS, FAIL)
        log = self.write("build.log", "")
        argv = [sys.executable, SUMMARY, "--workflow", "ci", HOST, "0", "60", good, log,
                "--workflow", "ci", "Debian 13 root", "8", "60", bad, log]
        run = subprocess.run(argv, capture_output=True, text=True, timeout=30)
        table = rows(run.stdout)
        self.assertEqual({key: row["result"] for key, row in table.items()},
                         {("ci", HOST): "passed", ("ci", "Debian 13 root"): "FAILED"})
        self.assertIn("ci (Debian 13 root): fails failed", run.stdout)
        self.assertEqual(run.returncode, 1)

    def test_says_what_went_wrong_above_the_table(self):
        long_output = "".join(f"output line {n}\n" for n in range(1, 41))
        junit = self.junit("junit.xml", PASS, testcase("tst_long", "fail", long_output), SKIP)
        log = self.write("build.log", "".join(f"build line {n}\n" for n in range(1, 101)))
        _, output = self.summarise(("asan", 8, 1, junit, log),
                                   ("fuzz", 1, 1, self.path("none.xml"), log))
        details = output[:output.index("\nworkflow ")]
        self.assertIn(f"asan ({HOST}): tst_long failed", details)
        self.assertIn("output line 40\n", details)
        self.assertNotIn("output line 10\n", details)
        self.assertIn(f"asan ({HOST}): skips skipped: port 6363 is taken", details)
        self.assertIn(f"fuzz ({HOST}): configure or build failed, no tests ran; last lines of {log}", details)
        self.assertIn("build line 100\n", details)
        self.assertNotIn("build line 50\n", details)
        self.assertNotIn("passes", details)

    def test_many_failures_are_shown_by_name_past_the_first_few(self):
        junit = self.junit("junit.xml", *(testcase(f"tst_{n}", "fail", f"why {n}\n")
                                          for n in range(1, 8)))
        log = self.write("build.log", "")
        status, output = self.summarise(("asan", 8, 1, junit, log))
        self.assertEqual(rows(output)["asan", HOST]["failed"], "7")
        for n in range(1, 6):
            self.assertIn(f"asan ({HOST}): tst_{n} failed; last lines of its output:\n    why {n}\n", output)
        self.assertNotIn("why 6", output)
        self.assertIn(f"asan ({HOST}): 2 more failed, their output is in {log}: tst_6, tst_7\n", output)
        self.assertEqual(status, 1)

    def test_counts_from_a_file_ctest_writes(self):
        # The shapes above are CTest's; this pins them against the CTest that is installed.
        project = self.path("project")
        os.mkdir(project)
        self.write("project/CMakeLists.txt", "\n".join([
            "cmake_minimum_required(VERSION 3.25)",
            "project(summary_probe NONE)",
            "enable_testing()",
            'add_test(NAME passes COMMAND sh -c "exit 0")',
            'add_test(NAME fails COMMAND sh -c "echo broken; exit 3")',
            'add_test(NAME skips COMMAND sh -c "echo not here; exit 77")',
            "set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)",
            "add_test(NAME gone COMMAND /nonexistent/quorvane-probe)",
        ]) + "\n")
        build = self.path("build")
        subprocess.run([CMAKE, "-S", project, "-B", build, "-G", "Ninja"], check=True,
                       capture_output=True, timeout=60)
        ctest = subprocess.run([CTEST, "--test-dir", build, "--output-junit", "junit.xml"],
                               capture_output=True, text=True, timeout=60)
        self.assertNotEqual(ctest.returncode, 0)
        status, output = self.summarise(
            ("ci", ctest.returncode, 1, os.path.join(build, "junit.xml"), self.write("log", "")))
        row = rows(output)["ci", HOST]
        self.assertEqual((row["result"], row["tests"], row["passed"], row["failed"], row["skipped"]),
                         ("FAILED", "4", "1", "2", "1"), output)
        self.assertIn(f"ci ({HOST}): gone failed", output)
        self.assertIn(f"ci ({HOST}): skips skipped: not here", output)
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
