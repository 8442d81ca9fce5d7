# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""A hardened build (QUORVANE_HARDENING, as the ci, release and bench presets have it) takes its
hardening from dpkg-buildflags, as the Debian packages do: every unit is compiled with the flags
hardening=+all adds to hardening=-all, and the programs are linked with its link flags, as
hardening-check (devscripts) reads them."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from buildflags import buildflags, compile_arguments  # noqa: E402
from installed_tree import run  # noqa: E402

BUILD_DIR = os.environ["QUORVANE_BUILD_DIR"]
SOURCE_DIR = os.environ["QUORVANE_SOURCE_DIR"]
HARDENED_BUILD = os.environ["QUORVANE_HARDENING"] == "1"
PROGRAMS = (os.environ["QUORVANE_PANEL"], os.environ["QUORVANE_SIM"])
# The kinds of hardening flag a compile command may carry: only those dpkg-buildflags gives, so that
# the build has no second source of them.
HARDENING_PREFIXES = ("-fstack-protector", "-fstack-clash", "-fcf-protection", "-D_FORTIFY_SOURCE",
                      "-U_FORTIFY_SOURCE", "-fPIE", "-fpie", "-ftrivial-auto-var-init")


def hardening(variable):
    """The flags of variable that hardening=+all gives and hardening=-all does not."""
    without = set(buildflags(variable, "-all", SOURCE_DIR))
    return [flag for flag in buildflags(variable, "+all", SOURCE_DIR) if flag not in without]


@unittest.skipUnless(HARDENED_BUILD, "this build is not hardened (QUORVANE_HARDENING is off, as in "
                                     "the sanitizers' build)")
class BuildFlags(unittest.TestCase):
    def test_every_unit_is_compiled_with_dpkg_buildflags_hardening(self):
        flags = hardening("CPPFLAGS") + hardening("CXXFLAGS")
        # What every release's dpkg gives, so that an empty answer cannot pass.
        self.assertIn("-fstack-protector-strong", flags)
        self.assertTrue(any(flag.startswith("-D_FORTIFY_SOURCE=") for flag in flags), flags)
        with open(os.path.join(BUILD_DIR, "compile_commands.json"), encoding="utf-8") as commands:
            entries = json.load(commands)
        self.assertGreater(len(entries), 10)
        for entry in entries:
            with self.subTest(file=os.path.relpath(entry["file"], SOURCE_DIR)):
                arguments = compile_arguments(entry)
                self.assertEqual([flag for flag in flags if flag not in arguments], [], "missing")
                self.assertEqual([argument for argument in arguments
                                  if argument.startswith(HARDENING_PREFIXES) and argument not in flags], [],
                                 "not dpkg-buildflags'")

    def test_the_programs_are_linked_with_dpkg_buildflags_hardening(self):
        self.assertTrue({"-Wl,-z,relro", "-Wl,-z,now"} <= set(hardening("LDFLAGS")), hardening("LDFLAGS"))
        for program in PROGRAMS:
            with self.subTest(program=os.path.basename(program)):
                report = run("hardening-check", program).stdout
                lines = dict(line.strip().split(": ", 1) for line in report.splitlines()[1:] if ": " in line)
                for check in ("Read-only relocations", "Immediate binding", "Stack protected"):
                    self.assertTrue(lines.get(check, "").startswith("yes"), f"{check}: {lines.get(check)}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
