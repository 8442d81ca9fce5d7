# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The processes a desktop test runs: the module simulator and the panel itself. The X server and the
session bus are not among them: the test runs under tests/support/xvfb-session, which names the
server in DISPLAY, and under dbus-run-session where it needs a bus.

Each one starts in a process group of its own and is ended through that group's id, which is its
PID, so that what it started in turn ends with it (tests/support/process_groups.py). Every wait is
bounded.
"""

import os
import queue
import re
import select
import subprocess
import tempfile
import threading
import time

from process_groups import STOP_TIMEOUT, end_group

START_TIMEOUT = 15.0


class StartError(RuntimeError):
    pass


class PortTaken(StartError):
    """The simulator could not listen on the port it was given; the message is its own reason."""


def read_line(pipe, timeout, what):
    """One line from a pipe, waiting at most timeout seconds for it."""
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        ready, _, _ = select.select([pipe], [], [], max(remaining, 0))
        if not ready:
            raise StartError(f"{what} printed no line within {timeout} s")
        chunk = os.read(pipe.fileno(), 1)
        if not chunk:
            raise StartError(f"{what} closed its output before a whole line")
        line += chunk
    return line.decode().rstrip("\n")


class Process:
    """A child process that is ended, with everything it started, when the context is left."""

    def __init__(self, argv, env, log_path, stdout=subprocess.DEVNULL):
        self.argv = list(argv)
        self._group_ended = False
        self._log = open(log_path, "wb")
        try:
            self.popen = subprocess.Popen(
                self.argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=self._log,
                start_new_session=True)
        except BaseException:
            self._log.close()
            raise

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def log(self):
        """What the process wrote to its standard error so far."""
        with open(self._log.name, "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self):
        self.end_group()
        self.close_pipes()

    def end_group(self):
        """Ends the process's group; returns once it is empty or given up. Only once: a group that
        has ended may lend its number to another's."""
        if self._group_ended:
            return
        self._group_ended = True
        # Grandchildren are reparented and reaped elsewhere; only our child needs reaping here.
        end_group(self.popen.pid, reap=self.popen.poll)
        self.popen.poll()

    def close_pipes(self):
        self._log.close()
        if self.popen.stdout is not None:
            self.popen.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Workspace:
    """A private directory for one test: logs, screenshots, the runtime and home directories."""

    def __init__(self, keep_in=None):
        self._tmp = tempfile.TemporaryDirectory(prefix="quorvane-desktop-")
        self.path = self._tmp.name
        self.artifacts = keep_in or self.path
        os.makedirs(self.artifacts, exist_ok=True)
        self.runtime_dir = self.file("runtime")
        os.mkdir(self.runtime_dir, 0o700)
        self.home = self.file("home")
        os.mkdir(self.home)

    def file(self, name):
        return os.path.join(self.path, name)

    def artifact(self, name):
        return os.path.join(self.artifacts, name)

    def base_env(self):
        """A clean environment: nothing from the caller's desktop leaks into the test."""
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
        }

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._tmp.cleanup()


def sanitizer_env():
    """The sanitizers' settings of a sanitized run, from this test's environment, for the programs it
    starts: where they write their reports and which leaks they leave out. Empty in other runs."""
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
            if name in os.environ}


def session_bus_address():
    """The address of the test's private session bus, which dbus-run-session, the test's launcher,
    started for it and ends after it."""
    address = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
    if not address:
        raise StartError("no session bus: run the test under dbus-run-session "
                         "(quorvane_add_test's SESSION_BUS)")
    return address


def start_accessibility_bus(workspace, display):
    """Asks the session for the accessibility bus, which starts it with the workspace's home and
    runtime directories rather than the caller's; bounded by the reply time-out."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "DBUS_SESSION_BUS_ADDRESS": session_bus_address()}
    activation = {**workspace.base_env(), "DISPLAY": display}
    subprocess.run(["dbus-update-activation-environment",
                    *(f"{name}={value}" for name, value in activation.items())],
                   env=env, capture_output=True, text=True, timeout=15, check=True)
    subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--reply-timeout=10000",
         "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
        env=env, capture_output=True, text=True, timeout=15, check=True)


class Simulator(Process):
    """The module simulator, by default on a free port and logging passwords as sent; collects the
    request lines it prints. With port and log_secrets given it can be started just as a user does; env
    adds to its clean environment."""

    def __init__(self, workspace, path, *options, port=0, log_secrets=True, env=None):
        argv = [path, "--port", str(port), *(["--log-secrets"] if log_secrets else []), *options]
        super().__init__(argv, {**workspace.base_env(), **(env or {})}, workspace.file("sim.log"),
                         stdout=subprocess.PIPE)
        try:
            first = read_line(self.popen.stdout, START_TIMEOUT, "relay-module-sim")
            match = re.fullmatch(r"listening on 127\.0\.0\.1:(\d+)", first)
            if not match:
                raise StartError(f"relay-module-sim said {first!r}")
            self.port = match.group(1)
        except StartError as error:
            refusal = self._refusal_to_listen()
            self.stop()
            if refusal is not None:
                raise PortTaken(refusal) from error
            raise
        except BaseException:
            self.stop()
            raise
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _refusal_to_listen(self):
        """What the simulator said when it ended because it could not bind its port (exit code 1)."""
        try:
            self.popen.wait(timeout=STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            return None
        if self.popen.returncode != 1:
            return None
        return next((line for line in self.log().splitlines() if "cannot listen on" in line), None)

    def _read(self):
        for raw in self.popen.stdout:
            self._lines.put(raw.decode(errors="replace").rstrip("\n"))

    def next_request(self, timeout=10.0):
        """The target of the next "ADDRESS:PORT GET <target>" line, or None when none came in time. A line
        of another shape comes back whole, so that the comparison that follows shows it."""
        line = self.next_line(timeout)
        if line is None:
            return None
        match = re.fullmatch(r"\S+:\d+ GET (.*)", line)
        return match.group(1) if match else line

    def next_line(self, timeout=10.0):
        """The next line the simulator printed after its first, whole, or None when none came in time."""
        try:
            return self._lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def no_request_within(self, timeout):
        return self.next_request(timeout) is None

    def stop(self):
        self.end_group()
        if hasattr(self, "_reader"):
            self._reader.join(timeout=STOP_TIMEOUT)
        self.close_pipes()


class Panel(Process):
    """The panel program on an X display, optionally with the accessibility bridge switched on; env
    adds to its clean environment."""

    def __init__(self, workspace, path, display, scale=None, accessible=False, log_name="panel.log",
                 env=None):
        env = {**workspace.base_env(), **(env or {})}
        env.update({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": session_bus_address(),
                    "QT_QPA_PLATFORM": "xcb"})
        if scale is not None:
            env["QT_SCALE_FACTOR"] = str(scale)
        if accessible:
            env.update({"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        super().__init__([path], env, workspace.file(log_name))
