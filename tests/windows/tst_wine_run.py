# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""tests/windows/wine-run, the launcher of every Windows test: it hands back the program's exit
status, leaves no process of the prefix behind, ends a program that overruns its time, and makes a
prefix that has the fonts, listed in its registry, and the registry settings the Qt tests need."""

import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

WINE_RUN = os.environ["QUORVANE_WINE_RUN"]
PREFIX = Path(os.environ["QUORVANE_WINE_PREFIX"])
PROBE = os.environ["QUORVANE_PROBE"]
# The key as Wine's registry file names it.
FONTS_KEY = "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Fonts]"
DLL_ARGUMENTS = [f"--dll-dir={directory}" for directory in os.environ["QUORVANE_WINE_DLL_DIRS"].split(":")]


def launch(*arguments, timeout=None):
    options = ["--timeout", str(timeout)] if timeout else []
    return subprocess.run([sys.executable, WINE_RUN, "--prefix", str(PREFIX), *options, *DLL_ARGUMENTS,
                           "--", PROBE, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=240)


def prefix_processes():
    """The PIDs of live processes of the prefix, the Wine server and the programs: those whose
    environment names it."""
    marker = f"WINEPREFIX={PREFIX.resolve()}".encode()
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                names = environ.read().split(b"\0")
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except (OSError, ValueError, IndexError):
            continue
        if marker in names and state not in "ZX":
            found.append(int(entry))
    return found


class WineRun(unittest.TestCase):
    def test_hands_back_the_exit_status(self):
        for status in [0, 7, 42]:
            with self.subTest(status=status):
                run = launch(str(status))
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(prefix_processes(), [], "the prefix's processes outlived the program")

    def test_an_overrun_ends_the_program_and_the_prefix(self):
        started = time.monotonic()
        run = launch("hang", timeout=3)
        self.assertEqual(run.returncode, 124, run.stderr)
        self.assertIn("took longer than 3 s", run.stderr)
        self.assertLess(time.monotonic() - started, 60)
        self.assertEqual(prefix_processes(), [], "the program or its Wine server outlived the launcher")

    def test_the_prefix_has_the_fonts_and_qts_settings(self):
        self.assertEqual(launch("0").returncode, 0)
        self.assertTrue((PREFIX / "drive_c" / "windows" / "Fonts" / "tahoma.ttf").is_file())
        # The offscreen platform draws with DejaVu Sans alone, as the Linux run does.
        offscreen_fonts = PREFIX / "drive_c" / "offscreen-fonts"
        self.assertEqual(sorted(font.name for font in offscreen_fonts.iterdir()),
                         ["DejaVuSans-Bold.ttf", "DejaVuSans.ttf"])
        # Listed where Windows lists its fonts, without which Qt 6.8's DirectWrite database finds none.
        machine = (PREFIX / "system.reg").read_text(encoding="utf-8", errors="replace")
        fonts_key = machine.partition(FONTS_KEY)[2].partition("\n[")[0]
        for font in ["tahoma.ttf", "tahomabd.ttf"]:
            with self.subTest(font=font):
                self.assertIn(f'="{font}"', fonts_key)
        registry = (PREFIX / "user.reg").read_text(encoding="utf-8", errors="replace")
        for setting in ['"QT_FORCE_STDERR_LOGGING"="1"', '"QT_QPA_PLATFORM"="offscreen"',
                        '"QT_QPA_FONTDIR"="C:\\\\offscreen-fonts"']:
            with self.subTest(setting=setting):
                self.assertIn(setting, registry)


if __name__ == "__main__":
    unittest.main(verbosity=2)
