# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/source-files outside git, as in an unpacked release tarball: every file of the tree but
what .gitignore names, build trees and caches at any depth included; and in a git checkout, the
tracked files, with the new ones too unless --tracked."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fake_commands import SOURCE_DIR, ScratchRepository  # noqa: E402

SOURCES = ["CMakeLists.txt", "README.md", "scripts/source-files", "ui/form1.cpp", "ui/tests/tst_a.py",
           ".gitignore", "docs/build/notes.md"]
IGNORED = ["build/ci/CMakeCache.txt", "build/install-deps.log", ".cache/clangd/index",
           "ui/tests/__pycache__/tst_a.pyc", "compile_commands.json", "tests/compile_commands.json"]


class SourceFiles(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("source-files")
        self.addCleanup(self.repo.cleanup)
        with open(os.path.join(SOURCE_DIR, ".gitignore"), encoding="utf-8") as ignore:
            rules = ignore.read()
        for path in SOURCES + IGNORED:
            if path == "scripts/source-files":
                continue
            os.makedirs(os.path.dirname(self.repo.path(path)) or self.repo.root, exist_ok=True)
            with open(self.repo.path(path), "w", encoding="utf-8") as file:
                file.write(rules if path == ".gitignore" else path)

    def listed(self, *arguments):
        run = self.repo.run("source-files", arguments=arguments)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        return run.stdout.splitlines()

    def test_outside_git_every_file_but_the_ignored_ones(self):
        self.assertEqual(self.listed(), sorted(SOURCES))
        self.assertEqual(self.listed("--tracked"), sorted(SOURCES))

    def test_outside_git_a_git_link_is_no_source_file(self):
        # A copy of a git worktree: its .git names a repository that is not there.
        with open(self.repo.path(".git"), "w", encoding="utf-8") as link:
            link.write("gitdir: /nowhere/.git/worktrees/copy\n")
        self.assertEqual(self.listed("--tracked"), sorted(SOURCES))

    def test_in_git_the_tracked_files_and_the_new_ones(self):
        git = ["git", "-C", self.repo.root, "-c", "user.name=t", "-c", "user.email=t@t.invalid"]
        subprocess.run([*git, "init", "-q"], check=True, timeout=30)
        subprocess.run([*git, "add", "CMakeLists.txt", "ui/form1.cpp", ".gitignore"], check=True,
                       timeout=30)
        self.assertEqual(self.listed("--tracked"), [".gitignore", "CMakeLists.txt", "ui/form1.cpp"])
        self.assertEqual(self.listed(), sorted(SOURCES))
        os.remove(self.repo.path("ui", "form1.cpp"))
        self.assertEqual(self.listed("--tracked"), [".gitignore", "CMakeLists.txt"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
