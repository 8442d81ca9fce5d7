# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Every file of the source tree says who holds its copyright and under which licence: `reuse lint`
over the files scripts/source-files lists, copied into a directory of their own. reuse never sees the
build trees and logs beside them, in a git checkout and in an unpacked release tarball alike."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
REUSE = os.environ["QUORVANE_REUSE"]


def source_files():
    listed = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "source-files")], capture_output=True,
                            text=True, check=True, timeout=60)
    return listed.stdout.splitlines()


class ReuseLint(unittest.TestCase):
    def test_every_source_file_has_copyright_and_licence(self):
        files = source_files()
        self.assertIn("CMakeLists.txt", files)
        self.assertFalse([path for path in files if path.startswith("build/")])
        with tempfile.TemporaryDirectory(prefix="quorvane-reuse-") as copy:
            for path in files:
                os.makedirs(os.path.join(copy, os.path.dirname(path)), exist_ok=True)
                shutil.copy2(os.path.join(SOURCE_DIR, path), os.path.join(copy, path))
            result = subprocess.run([REUSE, "--root", copy, "lint"], capture_output=True, text=True,
                                    timeout=120)
        print(result.stdout, result.stderr, file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
