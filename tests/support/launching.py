# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""What the tests' launchers (xvfb-session, wine-run, native-process-host) share. The children
they start die with them however they go; a TERM or INT, a test runner's time-out or ^C, becomes
Stopped, which unwinds through the launcher's clean-up; and the launcher ends as its command ended,
by the same signal when a signal ended it, so that the test runner reports a crash or a time-out as
such."""

import ctypes
import os
import signal
import subprocess
import sys

PR_SET_PDEATHSIG = 1
STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT)


class Stopped(Exception):
    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def prctl(option, value):
    ctypes.CDLL(None).prctl(option, value, 0, 0, 0)


def die_with_parent():
    """Runs in the child before the exec: it is killed when the launcher goes, however it goes."""
    prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start_in_own_group(argv, **options):
    """A child in a process group of its own, whose id is its PID, that dies with the launcher."""
    return subprocess.Popen(argv, stdin=subprocess.DEVNULL, process_group=0, preexec_fn=die_with_parent,
                            **options)


def raise_stopped_on_signals():
    def stopped(signum, _frame):
        raise Stopped(signum)

    for sig in STOP_SIGNALS:
        signal.signal(sig, stopped)


def ignore_stop_signals():
    """For the clean-up, which a second TERM must not cut short."""
    for sig in STOP_SIGNALS:
        signal.signal(sig, signal.SIG_IGN)


def exit_as(returncode):
    """Ends the launcher with its command's return code as subprocess gives it (-N: signal N)."""
    if returncode < 0:
        signal.signal(-returncode, signal.SIG_DFL)
        os.kill(os.getpid(), -returncode)
    sys.exit(returncode)
