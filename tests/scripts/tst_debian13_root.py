# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""scripts/debian13-root against stand-ins for debootstrap and the mount tools: the root is made once,
kept while it is current, made afresh once scripts/install-deps is newer than it, and a failure to make
it says how to do without it and leaves nothing that passes for a root. The tools in the sbin
directories are found from a normal user's PATH. The root is entered with every mount private before
the first one is made, also where / is not a mount point, and not at all where even that cannot be."""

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
echo "PATH=$PATH" >>"$FAKE_CALLS.path"
mkdir -p "$target/etc/apt"
echo "deb http://deb.debian.org/debian trixie main" >"$target/etc/apt/sources.list"
echo "$FAKE_RUN" >"$target/made-by"
"""
# Records its options and passes the command on: the namespace's own shell runs, with the stand-ins
# below.
UNSHARE = """\
options=
while [ "$1" != -- ]; do options="$options $1"; shift; done
shift
echo "unshare$options -- $1" >>"$FAKE_CALLS"
exec "$@"
"""
# Whether / is a mount point ($FAKE_SLASH_MOUNTED) and the propagation of the root bound onto itself
# ($FAKE_PROPAGATION), as findmnt would say them.
FINDMNT = """\
case "$*" in
    "--mountpoint /") [ "${FAKE_SLASH_MOUNTED:-1}" = 1 ] ;;
    "-no PROPAGATION --mountpoint "*) echo "${FAKE_PROPAGATION:-private}" ;;
    *) echo "findmnt: unexpected $*" >&2; exit 2 ;;
esac
"""
RECORD = 'echo "$(basename "$0") $*" >>"$FAKE_CALLS"\n'
ID = 'echo 0\n'
ENTERED = ["mount --rbind /dev ROOT/dev", "mount --make-rprivate ROOT/dev",
           "mount -t proc proc ROOT/proc", "mount -t tmpfs tmpfs ROOT/tmp"]


class Debian13Root(unittest.TestCase):
    def setUp(self):
        self.repo = ScratchRepository("debian13-root", "install-deps")
        self.addCleanup(self.repo.cleanup)
        self.repo.fake("debootstrap", DEBOOTSTRAP)
        self.repo.fake("id", ID)
        self.root = self.repo.path("build", "debian13", "root")
        # Where the root's builds keep their compiler cache, bound into it at /var/cache/ccache.
        self.compiler_cache = self.repo.path("compiler-cache")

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

    def test_the_root_has_the_release_its_updates_and_its_security_archive(self):
        made = self.make("first")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "etc", "apt", "sources.list")))
        with open(os.path.join(self.root, "etc", "apt", "sources.list.d", "debian.sources"),
                  encoding="utf-8") as file:
            stanzas = [dict(line.split(": ", 1) for line in stanza.splitlines())
                       for stanza in file.read().strip().split("\n\n")]
        self.assertEqual([(stanza["Types"], stanza["URIs"], stanza["Suites"]) for stanza in stanzas],
                         [("deb", "http://deb.debian.org/debian", "trixie trixie-updates"),
                          ("deb", "http://deb.debian.org/debian-security", "trixie-security")])
        for stanza in stanzas:
            self.assertEqual(stanza["Signed-By"], "/usr/share/keyrings/debian-archive-keyring.gpg")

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

    def test_the_sbin_tools_are_found_from_a_normal_users_path(self):
        # Debian's /etc/profile gives a normal user /usr/bin and /bin only; debootstrap and chroot
        # live in /usr/sbin, and sudo is no help for `command -v`.
        self.repo.fake("id", 'echo 1000\n')
        self.repo.fake("sudo", 'echo "sudo $1" >>"$FAKE_CALLS"\nexec "$@"\n')
        made = self.make("first")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertIn("sudo debootstrap", self.repo.recorded_calls())
        with open(self.repo.calls + ".path", encoding="utf-8") as seen:
            searched = seen.read().strip().removeprefix("PATH=").split(":")
        self.assertLessEqual({"/usr/sbin", "/sbin"}, set(searched))

    def enter(self, slash_mounted, propagation):
        """`run true` in a made root, with / a mount point or not and the root bound onto itself
        showing the propagation given; the mount commands and the chroot, the root's path as ROOT."""
        for name, body in [("unshare", UNSHARE), ("findmnt", FINDMNT), ("mount", RECORD),
                           ("umount", RECORD), ("chroot", RECORD)]:
            self.repo.fake(name, body)
        self.assertEqual(self.make("first").returncode, 0)
        os.remove(self.repo.calls)
        run = self.repo.run("debian13-root", {"FAKE_SLASH_MOUNTED": slash_mounted,
                                              "FAKE_PROPAGATION": propagation,
                                              "QUORVANE_DEBIAN13_COMPILER_CACHE": self.compiler_cache},
                            arguments=("run", "true"))
        real_root = os.path.realpath(self.root)
        calls = [call.replace(real_root, "ROOT").replace(self.compiler_cache, "CACHE")
                 for call in self.repo.recorded_calls()]
        return run, calls

    def test_the_root_is_entered_with_every_mount_private_also_where_slash_is_no_mount_point(self):
        chroot = "chroot ROOT /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 " \
                 "CCACHE_DIR=/var/cache/ccache /bin/sh -c cd /src && eval \"$1\" sh true"
        for label, slash_mounted, propagation, first_mounts in [
            ("/ is a mount point", "1", "shared", ["mount --make-rprivate /"]),
            ("a chroot in a private mount", "0", "private",
             ["mount --bind ROOT ROOT", "mount --make-rprivate ROOT"]),
            ("a chroot in a slave mount", "0", "private,slave",
             ["mount --bind ROOT ROOT", "mount --make-rprivate ROOT"]),
        ]:
            with self.subTest(label):
                run, calls = self.enter(slash_mounted, propagation)
                self.assertEqual(run.returncode, 0, run.stderr)
                # unshare's own --propagation changes that of /, which fails where / is no mount.
                self.assertEqual(calls[0], "unshare --mount --propagation unchanged --pid --fork "
                                           "--kill-child -- /bin/sh")
                self.assertEqual(calls[1:], first_mounts + ENTERED + ["mount --bind CACHE ROOT/var/cache/ccache", chroot])
                self.assertTrue(os.path.isdir(self.compiler_cache))

    def test_where_even_the_bound_root_would_show_outside_nothing_stays_mounted_and_the_way_out_is_said(self):
        run, calls = self.enter("0", "shared")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(calls[1:], ["mount --bind ROOT ROOT", "umount ROOT"])
        last_line = run.stderr.strip().splitlines()[-1]
        self.assertIn("/ is not a mount point here", last_line)
        self.assertIn("mount --bind DIR DIR && mount --make-private DIR", last_line)
        self.assertIn("QUORVANE_SKIP_DEBIAN13=1", last_line)

    def test_wrong_words_are_refused_before_anything_runs(self):
        for arguments in [(), ("remove",), ("make", "now"), ("workflow",), ("workflow", "ci; rm -rf /")]:
            with self.subTest(arguments=arguments):
                run = self.repo.run("debian13-root", arguments=arguments)
                self.assertEqual(run.returncode, 1)
                self.assertRegex(run.stderr, r"usage: scripts/debian13-root|not a preset name")
                self.assertEqual(self.repo.recorded_calls(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
