# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The README's screenshot is what scripts/run shows after one press of Refresh: the simulator
started as scripts/run starts it (port 6363, its default password and relay names), the panel with
its built-in defaults, Refresh pressed with the mouse. The window is photographed into the build tree
and compared pixel for pixel with the picture of the release it runs on, docs/screenshot-debian12.png
on Debian 12: each release's fonts and rasteriser draw the same text a little differently.
QUORVANE_UPDATE_SCREENSHOT=1 copies it there instead. A release with no picture in docs/ skips.

The window is made the focused one, as a window manager would make it, so that the focus frame and
the pointer's hover over Refresh look as they do on a desktop. Whether Refresh has been answered is
read from the accessibility tree, not guessed from the pixels. When 127.0.0.1:6363 is taken the test
cannot start the simulator as scripts/run does, and skips (exit code 77) rather than use another port.
"""

import os
import platform
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from desktop_fixture import (SIM, AccessibilityTree, Desktop, ShownPanel,  # noqa: E402
                             artifacts_workspace, wait_until)
from processes import PortTaken, Simulator  # noqa: E402
from rgb_image import RgbImage  # noqa: E402
import skipping_main  # noqa: E402

DOCS_DIR = os.environ["QUORVANE_DOCS_DIR"]
UPDATE = os.environ.get("QUORVANE_UPDATE_SCREENSHOT") == "1"
SCRIPTS_RUN_PORT = 6363

pyatspi = None  # imported once the test's own D-Bus session is in the environment


RELEASE = platform.freedesktop_os_release()
DOCS_SCREENSHOT = os.path.join(
    DOCS_DIR, f"screenshot-{RELEASE.get('ID', 'unknown')}{RELEASE.get('VERSION_ID', '')}.png")


class ReadmeScreenshot(unittest.TestCase):
    def setUp(self):
        global pyatspi
        if not UPDATE and not os.path.exists(DOCS_SCREENSHOT):
            self.skipTest(f"docs/ has no picture of the window on {RELEASE.get('PRETTY_NAME', '?')} "
                          f"({os.path.basename(DOCS_SCREENSHOT)}); QUORVANE_UPDATE_SCREENSHOT=1 makes one")
        self.workspace = self.enterContext(artifacts_workspace())
        try:
            self.sim = self.enterContext(
                Simulator(self.workspace, SIM, port=SCRIPTS_RUN_PORT, log_secrets=False))
        except PortTaken as taken:
            self.skipTest(f"port {SCRIPTS_RUN_PORT} on 127.0.0.1, where scripts/run starts the "
                          f"simulator, is taken by another program: {taken}")
        desktop = self.enterContext(Desktop(self.workspace, accessibility=True))
        pyatspi = desktop.pyatspi
        self.panel = self.enterContext(ShownPanel(desktop, accessible=True))
        self.x = desktop.x
        self.window = self.panel.window

    def focus_window(self):
        """Gives the window the keyboard focus, as a window manager does with a new window."""
        result = self.x.run("xdotool", "windowfocus", "--sync", self.window)
        self.assertEqual(result.returncode, 0, result.stderr)

    def press_refresh(self):
        x, y, _, _ = self.x.geometry(self.window)
        dx, dy = window_layout.centre("connectButton")
        self.x.click(x + dx, y + dy)

    def answered(self, tree):
        """True once the status line reads Success and every relay box has taken its name."""
        nodes = tree.all()
        status = [node.name for node in nodes
                  if node.getRole() == pyatspi.ROLE_LABEL and node.description == "Status"]
        boxes = [node for node in nodes if node.getRole() == pyatspi.ROLE_CHECK_BOX]
        return (status == ["Success"] and len(boxes) == len(window_layout.PLACEHOLDERS)
                and not any(box.name in window_layout.PLACEHOLDERS for box in boxes))

    def test_screenshot_matches_the_one_in_docs(self):
        tree = AccessibilityTree(pyatspi, self.panel.pid)
        self.focus_window()
        self.press_refresh()
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=***&",
                         "Refresh did not reach the simulator with the default password")
        self.assertTrue(wait_until(lambda: self.answered(tree)),
                        "the panel did not show Success and the relay names after Refresh")
        boxes = [node for node in tree.all()
                 if node.getRole() == pyatspi.ROLE_CHECK_BOX]
        checked = [box.name for box in boxes if pyatspi.STATE_CHECKED in box.getState().getStates()]
        self.assertEqual(checked, [], "scripts/run's simulator starts with every relay off")

        path = self.workspace.artifact("screenshot.png")
        if UPDATE:
            shot = self.x.steady_screenshot(self.window, path)
            self.assertIsNotNone(shot, f"the window kept changing for 10 s; last picture in {path}")
            self.assertEqual(shot.size, window_layout.client_size())
            self.assertTrue(self.sim.no_request_within(0.2), "more than one request for one Refresh")
            shot.save(DOCS_SCREENSHOT)
            print(f"updated {DOCS_SCREENSHOT} from {path}")
            return
        # Pixel for pixel: the same build on the same release's X server and fonts draws the same
        # picture every time.
        reference = RgbImage.load(DOCS_SCREENSHOT)
        shot = self.x.matching_screenshot(self.window, path, reference)
        self.assertEqual(shot.size, window_layout.client_size())
        self.assertTrue(self.sim.no_request_within(0.2), "more than one request for one Refresh")
        differing = shot.differing_pixels(reference)
        if differing:
            self.fail(f"the panel after Refresh ({path}, {shot.size}) differs from {DOCS_SCREENSHOT} "
                      f"({reference.size}): {differing} pixels differ. If the change is meant, look "
                      f"at it and update the picture with QUORVANE_UPDATE_SCREENSHOT=1 ctest "
                      f"--test-dir {os.environ['QUORVANE_BUILD_DIR']} -R tst_screenshot, then "
                      f"commit it.")


if __name__ == "__main__":
    skipping_main.main()
