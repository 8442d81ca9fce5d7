# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""A copy of the repository's scripts in a scratch directory, with stand-ins for the commands they
call put first on PATH, so that a script's test sees what it runs and nothing is installed or built."""

import os
import shutil
import stat
import subprocess
import tempfile

SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]


class ScratchRepository:
    def __init__(self, *scripts):
        self._tmp = tempfile.TemporaryDirectory(prefix="quorvane-scripts-")
        self.root = os.path.join(self._tmp.name, "repo")
        self.bin = os.path.join(self._tmp.name, "bin")
        self.calls = os.path.join(self._tmp.name, "calls")
        os.makedirs(os.path.join(self.root, "scripts"))
        os.mkdir(self.bin)
        for script in scripts:
            shutil.copy2(os.path.join(SOURCE_DIR, "scripts", script),
                         os.path.join(self.root, "scripts", script))

    def cleanup(self):
        self._tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def fake(self, name, body, in_scripts=False):
        """A shell script standing in for a command (or for one of the repository's scripts)."""
        path = self.path("scripts", name) if in_scripts else os.path.join(self.bin, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\n" + body)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def run(self, script, env=None, timeout=60, arguments=()):
        environment = {"PATH": f"{self.bin}:/usr/bin:/bin", "FAKE_CALLS": self.calls,
                       "LANG": "C.UTF-8"}
        environment.update(env or {})
        return subprocess.run([self.path("scripts", script), *arguments], cwd=self._tmp.name, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)

    def recorded_calls(self):
        """The lines the stand-ins wrote to $FAKE_CALLS, in order; [] when none was called."""
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, encoding="utf-8") as file:
            return file.read().splitlines()
