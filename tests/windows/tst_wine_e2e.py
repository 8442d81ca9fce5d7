# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel's .exe end to end: on Wine's windows platform on this test's X server, driven with the
X server's own mouse and keyboard (xdotool), against the native simulator on 127.0.0.1, which Wine
shares. The simulator and the window's layout table come from the native build beside this one
(QUORVANE_NATIVE_BUILD_DIR, the ci preset's); without them the test skips (exit code 77).

What the panel did is read from the simulator's request lines and from the window's pixels at the
layout table's positions: a ticked box's indicator holds the tick, an unticked one its white ground
alone, and a caption or the status line changes its pixels when its text changes. Every wait is on
a request line or a screenshot, bounded in time."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.environ["QUORVANE_DESKTOP_DRIVERS"])

import skipping_main  # noqa: E402
from processes import Process, Simulator, Workspace  # noqa: E402
from x_display import XDisplay  # noqa: E402

NATIVE = os.environ["QUORVANE_NATIVE_BUILD_DIR"]
SIM = os.path.join(NATIVE, "sim", "relay-module-sim")
LAYOUT = os.path.join(NATIVE, "tests", "desktop", "window_layout.json")
ARTIFACTS = os.environ["QUORVANE_ARTIFACTS"]
# Wine starts in a few seconds once its prefix is made; a first run makes the prefix too.
SHOW_TIMEOUT = 120.0
# The panel gives up on a silent module after 4.5 s; the rest is a screenshot's time.
ERROR_WITHIN = 4.5
WAIT = 10.0

if os.path.exists(LAYOUT):
    os.environ["QUORVANE_WINDOW_LAYOUT"] = LAYOUT
    import window_layout  # noqa: E402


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


def pixels(shot, rect):
    x0, y0, width, height = rect
    return b"".join(rgb(shot, x, y) for y in range(y0, y0 + height) for x in range(x0, x0 + width))


def ticked(shot, name):
    """Whether a check box shows its tick: inside the indicator's frame, whose ground is white, the
    tick is drawn dark, or blue while the pointer is over the box."""
    x, y = window_layout.check_box_indicator(name)
    return any(min(rgb(shot, column, row)) < 0xa0 for row in range(y - 4, y + 5) for column in range(x - 4, x + 3))


@unittest.skipUnless(os.path.exists(SIM) and os.path.exists(LAYOUT),
                     f"no native simulator and layout table in {NATIVE}: build the ci preset first")
class WineEndToEnd(unittest.TestCase):
    def setUp(self):
        self.workspace = self.enterContext(Workspace(ARTIFACTS))
        self.x = XDisplay(os.environ["DISPLAY"])

    def start(self, *sim_options):
        self.sim = self.enterContext(Simulator(self.workspace, SIM, *sim_options))
        self.panel = self.enterContext(WinePanel(self.workspace, self.x.display))
        self.window = self.x.find_window(window_layout.TITLE, timeout=SHOW_TIMEOUT)
        self.assertIsNotNone(self.window, "the panel's window did not appear: " + self.panel.log())
        self.origin = self.x.geometry(self.window)[:2]
        self.x.run("xdotool", "windowfocus", "--sync", self.window)
        self.type_into("portTextBox", self.sim.port)

    def at(self, name):
        dx, dy = window_layout.centre(name)
        return self.origin[0] + dx, self.origin[1] + dy

    def type_into(self, name, text):
        self.x.replace_text(*self.at(name), text)

    def click(self, name):
        self.x.click(*self.at(name))

    def shot(self):
        return self.x.screenshot(self.window, self.workspace.artifact(f"wine-e2e-{self.id()}.png"))

    def until_shot(self, condition, timeout=WAIT):
        """The first screenshot that condition holds for, or None after timeout seconds. Taking one
        takes its own while: no pause between them is needed."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.shot()
            if condition(shot):
                return shot
        return None

    def refresh(self):
        """Refresh pressed: its one request, then the window once relay 3's tick is drawn."""
        self.click("connectButton")
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=relay&")
        shot = self.until_shot(lambda s: ticked(s, "relay3"))
        self.assertIsNotNone(shot, "relay 3, on in the simulator, was not ticked after Refresh")
        return shot

    def test_refresh_shows_the_names_and_a_click_switches_one_relay(self):
        self.start("--state", "3=1", "--name", "1=WWWWWWWWWW")
        before = self.shot()
        self.assertFalse(ticked(before, "relay3"), "a box was ticked before Refresh")
        after = self.refresh()
        self.assertFalse(ticked(after, "relay1"), "relay 1, off, was ticked")
        # The simulator's name for relay 1 has far more ink than the placeholder it replaces.
        caption = window_layout.rect("relay1")
        self.assertGreater(ink(after, caption), ink(before, caption) + 20, "relay 1 kept its placeholder")
        success = pixels(after, window_layout.rect("statusLabel"))
        self.assertNotEqual(success, pixels(before, window_layout.rect("statusLabel")),
                            "the status line did not change after Refresh")

        self.click("relay1")
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=relay&Relay1=1")
        self.assertIsNotNone(self.until_shot(lambda s: ticked(s, "relay1")),
                             "the answer did not tick relay 1")
        self.assertIsNone(self.sim.next_request(timeout=1.0), "more than one request for one click")

    def test_a_module_that_never_answers_gives_error_within_the_limit(self):
        self.start("--state", "3=1")
        status = window_layout.rect("statusLabel")
        success = pixels(self.refresh(), status)
        silent = self.enterContext(Simulator(self.workspace, SIM, "--hang", "--hang-ms", "20000"))
        self.type_into("portTextBox", silent.port)
        self.click("connectButton")
        clicked = time.monotonic()
        shot = self.until_shot(lambda s: pixels(s, status) != success and ink(s, status) > 0,
                               timeout=ERROR_WITHIN + 3)
        self.assertIsNotNone(shot, "the status line still read Success for a silent module")
        self.assertLess(time.monotonic() - clicked, ERROR_WITHIN + 1.0)

    def test_a_click_during_the_freeze_is_dropped(self):
        self.start("--state", "3=1", "--delay-ms", "1500")
        self.click("connectButton")
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=relay&")
        # The answer is 1.5 s away: this click lands while the window is frozen.
        self.click("relay1")
        self.assertIsNotNone(self.until_shot(lambda s: ticked(s, "relay3")),
                             "the delayed answer was not applied")
        self.assertIsNone(self.sim.next_request(timeout=2.0), "the click made during the freeze was sent")
        self.assertFalse(ticked(self.shot(), "relay1"), "the click made during the freeze ticked relay 1")

    def test_closing_the_window_ends_the_program_with_status_0(self):
        self.start()
        self.x.run("xdotool", "key", "--window", self.window, "alt+F4")
        self.panel.popen.wait(timeout=WAIT)
        self.assertEqual(self.panel.popen.returncode, 0, self.panel.log())


if __name__ == "__main__":
    skipping_main.main()
