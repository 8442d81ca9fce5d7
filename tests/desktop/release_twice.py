# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""A part of the release made twice: by scripts/release from the source tree into DIR/first, then
again from that release's unpacked tarball (no .git there) into DIR/elsewhere/second, in another
directory and later. The Debian part takes minutes, so tst_release_build makes it once, into the
directory QUORVANE_RELEASE_DIR names, for every test that reads it (a CTest fixture):

    release_twice.py PART DIR

A test run on its own, with no such directory, makes the part itself in a temporary one."""

import os
import shutil
import subprocess
import sys
import tempfile

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
NAME = f"quorvane-relays-{os.environ['QUORVANE_VERSION']}"
TARBALL = f"{NAME}.tar.gz"


class MadeTwice:
    """Where a made-twice part is: first, the unpacked tarball and second."""

    def __init__(self, where):
        self.first = os.path.join(where, "first")
        self.unpacked = os.path.join(where, "elsewhere", "unpacked", NAME)
        self.second = os.path.join(where, "elsewhere", "second")


def release(tree, output, part):
    result = subprocess.run([os.path.join(tree, "scripts", "release"), "--only", part, output],
                            capture_output=True, text=True, cwd=tree, timeout=900)
    if result.returncode != 0:
        raise RuntimeError(f"scripts/release in {tree} failed:\n{result.stdout}{result.stderr}")


def make_twice(part, where):
    shutil.rmtree(where, ignore_errors=True)
    made = MadeTwice(where)
    release(SOURCE_DIR, made.first, part)
    os.makedirs(os.path.dirname(made.unpacked))
    subprocess.run(["tar", "-C", os.path.dirname(made.unpacked), "-xzf", os.path.join(made.first, TARBALL)],
                   check=True, timeout=60)
    release(made.unpacked, made.second, part)
    return made


def made_twice(test_class, part):
    """The part made twice, as tst_release_build made it, or made now for test_class alone."""
    where = os.environ.get("QUORVANE_RELEASE_DIR")
    if where:
        made = MadeTwice(where)
        if not os.path.exists(os.path.join(made.second, "SHA256SUMS")):
            raise RuntimeError(f"no release in {where}: tst_release_build makes it")
        return made
    work = test_class.enterClassContext(tempfile.TemporaryDirectory(prefix="quorvane-release-"))
    return make_twice(part, work)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("debian", "windows"):
        sys.exit("usage: release_twice.py debian|windows DIR")
    make_twice(sys.argv[1], sys.argv[2])
