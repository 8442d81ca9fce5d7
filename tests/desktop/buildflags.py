# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""What dpkg-buildflags gives, for the tests that check a build used it."""

import os
import subprocess


def buildflags(variable, hardening, cwd):
    """dpkg-buildflags' flags for variable (CXXFLAGS, CPPFLAGS, LDFLAGS) under hardening=<hardening>,
    asked in cwd, since the build's path is one of them (-ffile-prefix-map)."""
    result = subprocess.run(["dpkg-buildflags", "--get", variable], capture_output=True, text=True, cwd=cwd,
                            timeout=60, check=True,
                            env={**os.environ, "DEB_BUILD_MAINT_OPTIONS": f"hardening={hardening}"})
    return result.stdout.split()


def compile_arguments(entry):
    """The arguments of one compile_commands.json entry."""
    return entry.get("command", " ".join(entry.get("arguments", []))).split()
