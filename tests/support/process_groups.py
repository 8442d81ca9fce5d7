# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Processes as /proc shows them, and the one way the tests end a process with all it started.

Every process a test or a launcher starts runs in a process group of its own, whose id is its PID;
ending it means TERM to that group, then KILL to what is left of it after a while, each wait bounded.
"""

import os
import select
import signal
import subprocess
import time

STOP_TIMEOUT = 5.0


def stat_fields(pid):
    """(state, parent PID, process group) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            text = stat.read()
    except (OSError, ValueError):
        return None
    # The command name in parentheses may hold spaces and parentheses itself.
    state, parent, group = text[text.rindex(")") + 2:].split()[:3]
    return state, int(parent), int(group)


def alive(pid):
    """True while the process runs: a zombie has ended, only its parent has not reaped it."""
    fields = stat_fields(pid)
    return fields is not None and fields[0] not in "ZX"


def all_end_within(pids, timeout=STOP_TIMEOUT):
    """True once none of the processes runs any more, False after timeout seconds."""
    deadline = time.monotonic() + timeout
    while any(alive(pid) for pid in pids):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def live_processes():
    """(PID, parent PID, process group) of every live process."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = stat_fields(entry)
        if fields is not None and fields[0] not in "ZX":
            yield int(entry), fields[1], fields[2]


def open_sockets(pid):
    """How many sockets the process holds: a socket's descriptor links to "socket:[inode]", which
    names no file. 0 once it is gone."""
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return 0
    sockets = 0
    for descriptor in descriptors:
        try:
            sockets += os.readlink(f"/proc/{pid}/fd/{descriptor}").startswith("socket:")
        except OSError:
            pass  # closed since the listing
    return sockets


def group_ends_within(group, timeout, reap=lambda: None):
    """True once no process of the group is left, False after timeout seconds. reap() is called on the
    way: a child of ours that has ended stays in its group as a zombie until it is reaped."""
    deadline = time.monotonic() + timeout
    while True:
        reap()
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.02)


def end_group(group, reap=lambda: None, timeout=STOP_TIMEOUT):
    """TERM to the process group, KILL to what is left of it after timeout seconds. True once the group
    is empty, False when even KILL left it after another timeout."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(group, sig)
        except ProcessLookupError:
            return True
        if group_ends_within(group, timeout, reap):
            return True
    return False


def child_group_alive(child):
    """Whether a process of the child's group lives. As for ChildProcess on Linux, a zombie does not
    count: a member orphaned by the child's end waits for whoever reaps orphans here, which may take
    its time."""
    if child.poll() is None:
        return True
    try:
        os.killpg(child.pid, 0)
    except ProcessLookupError:
        return False
    return any(group == child.pid for _, _, group in live_processes())


def child_ends_within(child, timeout, ended=None):
    """True once the child has ended and is reaped. ended, the child's pidfd, reads as readable at
    its end; without it Popen looks now and then."""
    if ended is not None and not select.select([ended], [], [], timeout)[0]:
        return False
    try:
        child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return False
    return True


def end_child_group(child, grace, ended=None):
    """TERM to the group of a child (a Popen in a group of its own), KILL to what is left of it after
    grace seconds; the child is reaped. Unlike end_group it waits for the child's own end as an event
    when given its pidfd (ended), and it takes a group whose only members left are zombies for ended."""
    for sig, timeout in ((signal.SIGTERM, grace), (signal.SIGKILL, STOP_TIMEOUT)):
        if not child_group_alive(child):
            break
        try:
            os.killpg(child.pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + timeout
        # While the child runs, its group lives: its end is waited for, the rest can only be looked at.
        if not child_ends_within(child, timeout, ended):
            continue
        while child_group_alive(child) and time.monotonic() < deadline:
            time.sleep(0.01)
    child_ends_within(child, STOP_TIMEOUT, ended)
