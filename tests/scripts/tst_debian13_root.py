# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/debian13-root make against a stand-in for debootstrap: the root is made once, kept while it
is current, made afresh once scripts/install-deps is newer than it, and a failure to make it says how
to do without it and leaves nothing that passes for a root."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fake_commands import ScratchRepository  # noqa: E402

# Makes the directory it is given, with a mark of which run made it; fails when $FAKE_FAIL is set.
DEBOOTSTRAP = """\
for target; do :; done
echo "debootstrap $*" >>"$FAKE_CALLS"
if [ -n "${FAKE_FAIL:-}" ]; then
    echo "E: Failed getting release file" >&2
    exit 1
fi
mkdir -p "$target"
echo "$FAKE_RUN" >"$target/made-by"
"""
ID = 'echo 0\n'


class Debian13Root(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("debian13-root", "install-deps")
        self.addCleanup(self.repo.cleanup)
        self.repo.fake("debootstrap", DEBOOTSTRAP)
        self.repo.fake("id", ID)
        self.root = self.repo.path("build", "debian13", "root")

    def make(self, run, fail=False):
        env = {"FAKE_RUN": run}
        if fail:
            env["FAKE_FAIL"] = "1"
        return self.repo.run("debian13-root", env, arguments=("make",))

    def made_by(self):
        with open(os.path.join(self.root, "made-by"), encoding="utf-8") as mark:
            return mark.read().strip()

    def debootstraps(self):
        return [call for call in self.repo.recorded_calls() if call.startswith("debootstrap ")]

    def test_made_once_kept_while_current_and_made_afresh_after_install_deps_changes(self):
        first = self.make("first")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(self.debootstraps(), ["debootstrap --variant=minbase trixie build/debian13/root"])
        self.assertEqual(self.make("second").returncode, 0)
        self.assertEqual((len(self.debootstraps()), self.made_by()), (1, "first"))

        later = time.time() + 5
        os.utime(self.repo.path("scripts", "install-deps"), (later, later))
        third = self.make("third")
        self.assertEqual(third.returncode, 0, third.stderr)
        self.assertEqual((len(self.debootstraps()), self.made_by()), (2, "third"))

    def test_a_failure_says_how_to_do_without_the_root_and_is_tried_again(self):
        failed = self.make("first", fail=True)
        self.assertEqual(failed.returncode, 1)
        self.assertIn("could not make the Debian 13 root", failed.stderr)
        self.assertIn("QUORVANE_SKIP_DEBIAN13=1", failed.stderr)
        workflow = self.repo.run("debian13-root", arguments=("workflow", "ci"))
        self.assertEqual(workflow.returncode, 1)
        self.assertIn("there is no Debian 13 root yet", workflow.stderr)

        self.assertEqual(self.make("second").returncode, 0)
        self.assertEqual((len(self.debootstraps()), self.made_by()), (2, "second"))

    def test_wrong_words_are_refused_before_anything_runs(self):
        for arguments in [(), ("remove",), ("make", "now"), ("workflow",), ("workflow", "ci; rm -rf /")]:
            with self.subTest(arguments=arguments):
                run = self.repo.run("debian13-root", arguments=arguments)
                self.assertEqual(run.returncode, 1)
                self.assertRegex(run.stderr, r"usage: scripts/debian13-root|not a preset name")
                self.assertEqual(self.repo.recorded_calls(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
