# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The Windows installer as an administrator uses it, under Wine: packed by cpack from this build,
run silently (/S) in a Wine prefix of the test's own, it puts the zip's files and an uninstaller in
C:\\Program Files, a Start-menu entry for the program and an entry in Apps & features (the
registry's Uninstall key, which reg.exe reads); the installed program starts on Wine's windows
platform with no DLL but the installed ones and ends with status 0 when its window is closed; and the
uninstaller, run silently as the entry says, leaves nothing of it behind.

Every program runs through tests/windows/wine-run, which ends the prefix's Wine server once the
program ends. NSIS's uninstaller copies itself elsewhere and returns at once, so it is run from a
copy with _?=, which keeps it in the foreground until it is done."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path, PureWindowsPath

sys.path.insert(0, os.environ["QUORVANE_DESKTOP_DRIVERS"])

from processes import Process  # noqa: E402
from x_display import XDisplay  # noqa: E402

WINE_RUN = os.environ["QUORVANE_WINE_RUN"]
CPACK = os.environ["QUORVANE_CPACK"]
CPACK_CONFIG = os.environ["QUORVANE_CPACK_CONFIG"]
VERSION = os.environ["QUORVANE_VERSION"]
DISPLAY_NAME = os.environ["QUORVANE_DISPLAY_NAME"]
INSTALL_DIRECTORY = os.environ["QUORVANE_INSTALL_DIRECTORY"]
ARTIFACTS = Path(os.environ["QUORVANE_ARTIFACTS"])
NAME = f"quorvane-relays-{VERSION}-windows-x86_64"
INSTALL_DIR = PureWindowsPath("C:/Program Files") / INSTALL_DIRECTORY
PROGRAM = INSTALL_DIR / "bin" / "quorvane-relays.exe"
UNINSTALL_KEY = rf"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{DISPLAY_NAME}"
START_MENU = PureWindowsPath("C:/ProgramData/Microsoft/Windows/Start Menu/Programs") / DISPLAY_NAME
# Wine makes a prefix in tens of seconds on a small machine; each program then starts in a few.
WINE_TIMEOUT = 120
SHOW_TIMEOUT = 60.0
CLOSE_TIMEOUT = 20.0


def run(*argv, timeout):
    return subprocess.run(argv, capture_output=True, text=True, timeout=timeout)


def setUpModule():
    global work, prefix, installer, zip_files
    work = Path(tempfile.mkdtemp(prefix="quorvane-installer-"))
    packed = run(CPACK, "--config", CPACK_CONFIG, "-B", str(work / "packages"), timeout=240)
    if packed.returncode != 0:
        raise RuntimeError(f"cpack failed:\n{packed.stdout}{packed.stderr}")
    installer = work / "packages" / f"{NAME}-setup.exe"
    with zipfile.ZipFile(work / "packages" / f"{NAME}.zip") as archive:
        zip_files = {PureWindowsPath(name).relative_to(NAME) for name in archive.namelist()}
    prefix = work / "wine" / "prefix"


def tearDownModule():
    shutil.rmtree(work, ignore_errors=True)


def wine(*command, display=False, timeout=WINE_TIMEOUT):
    """Runs a Windows program in the test's prefix with no DLL directory of the build's: what it
    loads comes from Windows (Wine) or from where it was installed."""
    options = ["--display"] if display else []
    return run(sys.executable, WINE_RUN, "--prefix", str(prefix), *options, "--timeout", str(timeout - 10),
               "--", *command, timeout=timeout)


def host(path):
    """Where a path on the prefix's C: drive is on this machine."""
    return prefix / "drive_c" / Path(*PureWindowsPath(path).parts[1:])


def uninstall_entry():
    """The Apps & features entry as reg.exe lists it, value name to data; empty when there is none."""
    listed = wine("reg", "query", UNINSTALL_KEY)
    return dict(re.findall(r"^\s+(\S+)\s+REG_SZ\s+(.*?)\s*$", listed.stdout, re.MULTILINE))


def installed_files():
    root = host(INSTALL_DIR)
    return {PureWindowsPath(path.relative_to(root).as_posix()) for path in root.rglob("*") if path.is_file()}


def install():
    result = wine(str(installer), "/S")
    if result.returncode != 0:
        raise RuntimeError(f"the installer ended with status {result.returncode}:\n{result.stdout}{result.stderr}")


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        install()

    def test_program_files_hold_the_zips_files_and_the_uninstaller(self):
        self.assertEqual(installed_files(), zip_files | {PureWindowsPath("Uninstall.exe")})
        self.assertIn(PureWindowsPath("bin/quorvane-relays.exe"), zip_files)
        self.assertIn(PureWindowsPath("bin/platforms/qwindows.dll"), zip_files)

    def test_the_start_menu_entry_starts_the_installed_program(self):
        link = host(START_MENU / f"{DISPLAY_NAME}.lnk")
        self.assertTrue(link.is_file(), f"no {link}")
        # A shell link keeps its target's path in the local code page, and "Program Files" is ASCII.
        self.assertIn(str(PROGRAM).encode("ascii"), link.read_bytes())

    def test_apps_and_features_lists_it_with_its_uninstaller(self):
        entry = uninstall_entry()
        self.assertEqual(entry.get("DisplayName"), DISPLAY_NAME, entry)
        self.assertEqual(entry.get("DisplayVersion"), VERSION, entry)
        self.assertEqual(entry.get("UninstallString"), f'"{INSTALL_DIR / "Uninstall.exe"}"', entry)

    def test_the_installed_program_shows_its_window_and_ends_with_status_0_when_closed(self):
        x = XDisplay(os.environ["DISPLAY"])
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": x.display,
               "HOME": os.environ.get("HOME", "/"), "LANG": "C.UTF-8"}
        command = [sys.executable, WINE_RUN, "--prefix", str(prefix), "--display", "--timeout",
                   str(WINE_TIMEOUT), "--", str(PROGRAM), "-platform", "windows"]
        with Process(command, env, ARTIFACTS / "tst_windows_installer-program.log") as program:
            # Wine names a program's X windows' class after its .exe.
            window = None
            deadline = time.monotonic() + SHOW_TIMEOUT
            while window is None and program.running() and time.monotonic() < deadline:
                found = x.run("xdotool", "search", "--onlyvisible", "--classname", "quorvane-relays.exe")
                window = found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None
                time.sleep(0.2)
            self.assertIsNotNone(window, "the installed program showed no window: " + program.log())
            x.run("xdotool", "key", "--window", window, "alt+F4")
            program.popen.wait(timeout=CLOSE_TIMEOUT)
            self.assertEqual(program.popen.returncode, 0, program.log())


class Uninstalled(unittest.TestCase):
    def test_the_uninstaller_leaves_nothing_behind(self):
        install()
        uninstaller = PureWindowsPath(uninstall_entry()["UninstallString"].strip('"'))
        # Run from a copy with _?=INSTALL_DIR, the uninstaller works in the foreground and can
        # remove its own file too; cmd hands the directory, spaces and all, over unquoted.
        copy = work / "uninstall.exe"
        shutil.copy(host(uninstaller), copy)
        windows_copy = "Z:" + str(copy).replace("/", "\\")
        result = wine("cmd", "/c", f"{windows_copy} /S _?={uninstaller.parent}")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertFalse(host(INSTALL_DIR).exists(), sorted(map(str, installed_files())))
        self.assertFalse(host(START_MENU).exists())
        self.assertEqual(uninstall_entry(), {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
