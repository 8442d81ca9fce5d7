# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel's .exe on Wine's windows platform on the test's X server, as tst_wine_e2e and
tst_wine_screenshot drive it: started through tests/windows/wine-run, aimed at through the window's
layout table of the native build beside this one (QUORVANE_NATIVE_BUILD_DIR, the ci preset's), and
read from its pixels. Without that build's simulator and layout table the tests skip (exit code 77).

The status line's words are read by comparing its pixels with the same place in the two pictures of
the window in docs/ that tst_wine_screenshot keeps, one pair per release (screenshot-windows-debian12.png
shows "Success", screenshot-windows-debian12-error.png "Error"; a release with none skips the tests
that read words). Drawn by the same program with the same fonts, a word matches
its picture exactly, and any other text does not."""

import os
import platform
import sys
import time
import unittest

sys.path.insert(0, os.environ["QUORVANE_DESKTOP_DRIVERS"])

from processes import Process, Workspace  # noqa: E402
from rgb_image import RgbImage  # noqa: E402
from x_display import XDisplay  # noqa: E402

NATIVE = os.environ["QUORVANE_NATIVE_BUILD_DIR"]
SIM = os.path.join(NATIVE, "sim", "relay-module-sim")
LAYOUT = os.path.join(NATIVE, "tests", "desktop", "window_layout.json")
ARTIFACTS = os.environ["QUORVANE_ARTIFACTS"]
DOCS_DIR = os.environ["QUORVANE_DOCS_DIR"]
# One pair per release, as for the Linux window: each release's Wine and Qt draw a little differently.
RELEASE = platform.freedesktop_os_release()
RELEASE_NAME = f"{RELEASE.get('ID', 'unknown')}{RELEASE.get('VERSION_ID', '')}"
SUCCESS_PICTURE = os.path.join(DOCS_DIR, f"screenshot-windows-{RELEASE_NAME}.png")
ERROR_PICTURE = os.path.join(DOCS_DIR, f"screenshot-windows-{RELEASE_NAME}-error.png")
# Wine starts in a few seconds once its prefix is made; a first run makes the prefix too.
SHOW_TIMEOUT = 120.0
WAIT = 10.0

if os.path.exists(LAYOUT):
    os.environ["QUORVANE_WINDOW_LAYOUT"] = LAYOUT
    import window_layout  # noqa: E402

needs_native_build = unittest.skipUnless(
    os.path.exists(SIM) and os.path.exists(LAYOUT),
    f"no native simulator and layout table in {NATIVE}: build the ci preset first")


class WinePanel(Process):
    """The .exe under tests/windows/wine-run on the test's display; ended through its launcher,
    which ends the prefix's Wine server and with it the program."""

    def __init__(self, workspace, display):
        env = workspace.base_env()
        env["DISPLAY"] = display
        dll_dirs = [f"--dll-dir={d}" for d in os.environ["QUORVANE_WINE_DLL_DIRS"].split(":")]
        super().__init__(
            [sys.executable, os.environ["QUORVANE_WINE_RUN"], "--prefix", os.environ["QUORVANE_WINE_PREFIX"],
             "--display", "--timeout", "150", *dll_dirs, "--", os.environ["QUORVANE_PANEL"],
             "-platform", "windows"],
            env, workspace.file("panel.log"))


def rgb(shot, x, y):
    offset = 3 * (y * shot.size[0] + x)
    return shot.data[offset:offset + 3]


def ink(shot, rect):
    """How many pixels of the rectangle are dark: text is drawn dark on a light ground."""
    x0, y0, width, height = rect
    return sum(sum(rgb(shot, x, y)) < 3 * 96 for y in range(y0, y0 + height) for x in range(x0, x0 + width))


def status_line(shot):
    return shot.crop(*window_layout.rect("statusLabel"))


class StatusWords:
    """The status line's pixels for each word, cut from the pictures in docs/."""

    def __init__(self):
        missing = [path for path in (SUCCESS_PICTURE, ERROR_PICTURE) if not os.path.exists(path)]
        if missing:
            raise unittest.SkipTest(
                f"docs/ has no pictures of the window under this release's Wine ({', '.join(missing)}): "
                f"make them with QUORVANE_UPDATE_SCREENSHOT=1 ctest -R tst_wine_screenshot and look at them")
        self.pictures = {word: status_line(RgbImage.load(path))
                         for word, path in (("Success", SUCCESS_PICTURE), ("Error", ERROR_PICTURE))}
        if self.pictures["Success"].data == self.pictures["Error"].data:
            raise ValueError(f"{SUCCESS_PICTURE} and {ERROR_PICTURE} show the same status line")

    def read(self, shot):
        """The word the status line shows: "Success", "Error", "" when it is blank, None for anything
        else."""
        line = status_line(shot)
        for word, picture in self.pictures.items():
            if line.data == picture.data:
                return word
        return "" if ink(shot, window_layout.rect("statusLabel")) == 0 else None


class WineWindowTest(unittest.TestCase):
    """A test with the panel's window on its X server: started, found, focused and driven."""

    def setUp(self):
        self.workspace = self.enterContext(Workspace(ARTIFACTS))
        self.x = XDisplay(os.environ["DISPLAY"])

    def start_panel(self):
        self.panel = self.enterContext(WinePanel(self.workspace, self.x.display))
        self.window = self.x.find_window(window_layout.TITLE, timeout=SHOW_TIMEOUT)
        self.assertIsNotNone(self.window, "the panel's window did not appear: " + self.panel.log())
        self.origin = self.x.geometry(self.window)[:2]
        # The window is made the focused one, as a window manager would make it.
        self.x.run("xdotool", "windowfocus", "--sync", self.window)

    def at(self, name):
        dx, dy = window_layout.centre(name)
        return self.origin[0] + dx, self.origin[1] + dy

    def type_into(self, name, text):
        self.x.replace_text(*self.at(name), text)

    def click(self, name):
        self.x.click(*self.at(name))

    def shot_path(self):
        return self.workspace.artifact(f"{self.id().rpartition('.')[2]}.png")

    def shot(self):
        return self.x.screenshot(self.window, self.shot_path())

    def tool_tip(self, timeout):
        """The panel's tool tip once one is shown, or None after timeout seconds: on Windows a tool
        tip is a window of the program's own, which Wine maps on the X server beside the main one."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.x.run("xdotool", "search", "--onlyvisible", "--class", r"^quorvane-relays\.exe$")
            tips = [window for window in found.stdout.split() if window != self.window]
            if tips:
                return tips[0]
            time.sleep(0.1)
        return None

    def until_pointer(self, condition, timeout=WAIT):
        """The pointer's picture (XDisplay.pointer_image) once condition holds for it, or None after
        timeout seconds: Wine sets it as the program takes the pointer's moves."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pointer = self.x.pointer_image()
            if condition(pointer):
                return pointer
            time.sleep(0.05)
        return None

    def until_shot(self, condition, timeout=WAIT):
        """The first screenshot that condition holds for, or None after timeout seconds. Taking one
        takes its own while: no pause between them is needed."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.shot()
            if condition(shot):
                return shot
        return None
