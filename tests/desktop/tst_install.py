# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""`cmake --install` into a fresh prefix, and what it puts there checked: the programs, their manual
pages, and the desktop files with the freedesktop and AppStream validators."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from installed_tree import InstalledTree, TreeChecks, run  # noqa: E402

CMAKE = os.environ["QUORVANE_CMAKE"]
BUILD_DIR = os.environ["QUORVANE_BUILD_DIR"]


class CmakeInstall(TreeChecks, unittest.TestCase):
    version = os.environ["QUORVANE_VERSION"]

    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.TemporaryDirectory(prefix="quorvane-install-")
        result = run(CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix.name)
        if result.returncode != 0:
            cls.prefix.cleanup()
            raise RuntimeError("cmake --install failed: " + result.stdout + result.stderr)
        cls.tree = InstalledTree(cls.prefix.name)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
