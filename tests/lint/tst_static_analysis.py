# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The product's sources pass the static checkers without a finding: clang-tidy with the project's
.clang-tidy, and clazy, the Qt-aware checker, at its levels 0, 1 and 2. Each checks every source of
device/, panel/, ui/, app/ and sim/ (their tests left out) as this build compiles it, read from the
build's compile_commands.json, and the headers of those directories that the sources include."""

import concurrent.futures
import json
import os
import re
import subprocess
import unittest

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
BUILD_DIR = os.environ["QUORVANE_BUILD_DIR"]
CLANG_TIDY = os.environ["QUORVANE_CLANG_TIDY"]
CLAZY = os.environ["QUORVANE_CLAZY"]
PRODUCT_DIRS = ("device", "panel", "ui", "app", "sim")
# The headers whose findings count: the product's own, not Qt's, not the build tree's generated ones.
HEADER_FILTER = f"^{re.escape(SOURCE_DIR)}/({'|'.join(PRODUCT_DIRS)})/"
CLAZY_LEVELS = "level0,level1,level2"
# A finding, as both tools print it: "path:line:column: warning: text [check]".
FINDING = re.compile(r"^(?P<where>[^:\s]+:\d+:\d+): (?:warning|error): (?P<what>.*)$", re.MULTILINE)
PER_FILE_SECONDS = 300


def product_sources():
    """The product's translation units in the compile database, each once."""
    with open(os.path.join(BUILD_DIR, "compile_commands.json"), encoding="utf-8") as database:
        files = {os.path.realpath(os.path.join(entry["directory"], entry["file"]))
                 for entry in json.load(database)}
    return sorted(path for path in files
                  if os.path.relpath(path, SOURCE_DIR).split(os.sep)[0] in PRODUCT_DIRS
                  and os.sep + "tests" + os.sep not in os.path.relpath(path, SOURCE_DIR)
                  and path.endswith(".cpp"))


def run_over(sources, command, env=None):
    """{source: (exit status, output)} of command + [source] for each source, several at a time."""
    environment = {**os.environ, **(env or {})}

    def one(source):
        result = subprocess.run([*command, source], capture_output=True, text=True, env=environment,
                                timeout=PER_FILE_SECONDS, cwd=BUILD_DIR)
        return source, (result.returncode, result.stdout + result.stderr)

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        return dict(pool.map(one, sources))


class StaticAnalysis(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sources = product_sources()

    def assert_no_finding(self, results):
        findings = sorted({f"{match['where'].removeprefix(SOURCE_DIR + '/')}: {match['what']}"
                           for _, output in results.values() for match in FINDING.finditer(output)})
        self.assertEqual(findings, [], "\n".join(findings))
        failed = {os.path.relpath(source, SOURCE_DIR): output[-2000:]
                  for source, (status, output) in results.items() if status != 0}
        self.assertEqual(failed, {}, "a checker failed without naming a finding")

    def test_sources_are_the_product_and_all_of_it(self):
        relative = {os.path.relpath(path, SOURCE_DIR) for path in self.sources}
        self.assertIn("app/main.cpp", relative)
        self.assertIn("device/http_client.cpp", relative)
        self.assertIn("sim/main.cpp", relative)
        self.assertFalse([path for path in relative if "/tests/" in path])

    def test_clang_tidy_finds_nothing(self):
        # The configuration is the project's .clang-tidy, found beside the sources.
        self.assert_no_finding(run_over(self.sources, [
            CLANG_TIDY, "-p", BUILD_DIR, "--quiet", f"--header-filter={HEADER_FILTER}"]))

    def test_clazy_finds_nothing(self):
        self.assert_no_finding(run_over(self.sources, [CLAZY, "-p", BUILD_DIR], env={
            "CLAZY_CHECKS": CLAZY_LEVELS, "CLAZY_HEADER_FILTER": HEADER_FILTER}))


if __name__ == "__main__":
    unittest.main(verbosity=2)
