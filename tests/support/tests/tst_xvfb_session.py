# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""xvfb-session, which every test with a window runs under: the command gets a display of its own and
its exit status comes back unchanged; when the command ends, or the launcher is told to stop, nothing
it started is left running, the X server included."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop"))

from process_groups import alive, all_end_within  # noqa: E402
from processes import StartError, read_line  # noqa: E402

LAUNCHER = os.environ["QUORVANE_XVFB_SESSION"]
LIMIT = 30  # seconds any one run may take

# Prints the X server's PID, the launcher's child beside the command, then runs the rest.
SERVER_PID = "pgrep -P $PPID -x Xvfb; "


def pids_in(output):
    return [int(word) for word in output.split() if word.isdigit()]


class XvfbSession(unittest.TestCase):
    def launch(self, script, *options):
        run = subprocess.Popen([sys.executable, LAUNCHER, *options, "--", "sh", "-c", script],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.end, run)
        return run

    @staticmethod
    def end(run):
        """A launcher a failed check left running is stopped, and so what it started."""
        if run.poll() is None:
            run.terminate()
            try:
                run.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                run.kill()
                run.wait(timeout=LIMIT)
        run.stdout.close()
        run.stderr.close()

    def read_pids(self, run, count):
        """The first `count` PIDs the command prints, read within the time limit. Read from the pipe
        itself, not through the stream's buffer: a line the buffer took with the one before would
        not wake a wait on the pipe."""
        pids = []
        deadline = time.monotonic() + LIMIT
        while len(pids) < count:
            try:
                line = read_line(run.stdout, max(deadline - time.monotonic(), 0), "the command")
            except StartError as error:
                self.fail(f"the command printed {pids} and no more: {error}")
            pids += pids_in(line)
        return pids

    def test_lines_written_at_once_are_each_read(self):
        run = self.launch("printf '11\\n22\\n'; exec sleep 60")
        self.assertEqual(self.read_pids(run, 2), [11, 22])

    def test_the_command_draws_on_its_own_display_and_its_status_comes_back(self):
        for label, script, status in [
            ("success", SERVER_PID + 'test -S "/tmp/.X11-unix/X${DISPLAY#:}"', 0),
            ("a failure", SERVER_PID + "exit 7", 7),
            ("a skip", SERVER_PID + "exit 77", 77),
            ("a crash", SERVER_PID + "kill -SEGV $$", -signal.SIGSEGV),
        ]:
            with self.subTest(label):
                run = self.launch(script)
                output, errors = run.communicate(timeout=LIMIT)
                self.assertEqual(run.returncode, status, errors)
                [server] = pids_in(output)
                self.assertTrue(all_end_within([server]), "the X server outlived the command")

    def test_what_the_command_leaves_behind_is_ended(self):
        # A process in the command's own group, one in a session of its own, and one whose session's
        # leader has ended, so that no process has the PID its group is named by. Each PID is printed
        # once its process is where it is named to be, so the command ends only after that.
        run = self.launch(SERVER_PID + "sleep 60 & echo $!; "
                          "echo $(setsid sh -c 'echo $$; exec sleep 60 >/dev/null' &); "
                          "setsid sh -c 'sleep 60 & echo $!'")
        output, errors = run.communicate(timeout=LIMIT)
        self.assertEqual(run.returncode, 0, errors)
        pids = pids_in(output)
        self.assertEqual(len(pids), 4, output)
        self.assertTrue(all_end_within(pids), f"still running: {[pid for pid in pids if alive(pid)]}")

    def test_a_stopped_launcher_ends_the_command_and_the_server_and_says_so(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                run = self.launch(SERVER_PID + "echo $$; exec sleep 60")
                pids = self.read_pids(run, 2)
                run.send_signal(sig)
                run.communicate(timeout=LIMIT)
                self.assertEqual(run.returncode, -sig)
                self.assertTrue(all_end_within(pids), f"still running: {[pid for pid in pids if alive(pid)]}")

    def test_a_server_that_does_not_start_is_reported(self):
        run = self.launch("echo ran", "--screen", "not-a-screen")
        output, errors = run.communicate(timeout=LIMIT)
        self.assertEqual(run.returncode, 125)
        self.assertNotIn("ran", output)
        self.assertIn("xvfb-session: Xvfb", errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
