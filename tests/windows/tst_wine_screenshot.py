# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The pictures of the .exe's window in docs/, one pair per release as tst_screenshot keeps the Linux
ones: the panel on Wine's windows platform, with its built-in defaults and Wine's fonts from the prefix
wine-run makes, after one press of Refresh against the simulator started as scripts/run starts it
(port 6363, its default password and relay names): screenshot-windows-RELEASE.png
(screenshot-windows-debian12.png on Debian 12), which reads "Success"; then, the simulator on the same
port replaced by one answering every request with status 500, Refresh once more:
screenshot-windows-RELEASE-error.png, which reads "Error" with the names and ticks kept. The window is
compared pixel for pixel with each; QUORVANE_UPDATE_SCREENSHOT=1 writes them there instead. The status
line's place in the two pictures is how tst_wine_e2e reads the words (wine_window.py). A release with
no pictures in docs/ skips.

When 127.0.0.1:6363 is taken the test cannot start the simulator as scripts/run does, and skips
(exit code 77) rather than use another port."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from wine_window import (ERROR_PICTURE, SIM, SUCCESS_PICTURE, StatusWords,  # noqa: E402
                         WineWindowTest, needs_native_build, status_line)
import wine_window  # noqa: E402
import skipping_main  # noqa: E402
from processes import PortTaken, Simulator  # noqa: E402
from rgb_image import RgbImage  # noqa: E402

UPDATE = os.environ.get("QUORVANE_UPDATE_SCREENSHOT") == "1"
SCRIPTS_RUN_PORT = 6363


@needs_native_build
class WindowsScreenshot(WineWindowTest):
    def simulator(self, *options):
        try:
            return self.enterContext(
                Simulator(self.workspace, SIM, *options, port=SCRIPTS_RUN_PORT, log_secrets=False))
        except PortTaken as taken:
            self.skipTest(f"port {SCRIPTS_RUN_PORT} on 127.0.0.1, where scripts/run starts the "
                          f"simulator, is taken by another program: {taken}")

    def refresh(self, sim):
        before = status_line(self.shot())
        self.click("connectButton")
        self.assertEqual(sim.next_request(), "/current_state.xml?pw=***&",
                         "Refresh did not reach the simulator with the default password")
        return before

    def compare(self, picture, status_before):
        """The window against the picture, or written to it with QUORVANE_UPDATE_SCREENSHOT=1 once
        the status line has changed and the window stopped changing."""
        path = self.shot_path()
        if UPDATE:
            changed = self.until_shot(lambda s: status_line(s).data != status_before.data)
            self.assertIsNotNone(changed, "the status line did not change after Refresh")
            shot = self.x.steady_screenshot(self.window, path)
            self.assertIsNotNone(shot, f"the window kept changing for 10 s; last picture in {path}")
            self.assertEqual(shot.size, wine_window.window_layout.client_size())
            shot.save(picture)
            print(f"updated {picture} from {path}")
            return
        reference = RgbImage.load(picture)
        shot = self.x.matching_screenshot(self.window, path, reference)
        differing = shot.differing_pixels(reference)
        if differing:
            self.fail(f"the window ({path}, {shot.size}) differs from {picture} ({reference.size}): "
                      f"{differing} pixels differ. If the change is meant, look at it and update the "
                      f"pictures with QUORVANE_UPDATE_SCREENSHOT=1 ctest --test-dir "
                      f"{os.environ['QUORVANE_BUILD_DIR']} -R tst_wine_screenshot, then commit them.")

    def test_the_window_matches_the_pictures_in_docs(self):
        if not UPDATE:
            # Checked before anything starts: two pictures with the same status line tell no word.
            StatusWords()
        sim = self.simulator()
        self.start_panel()
        self.compare(SUCCESS_PICTURE, self.refresh(sim))
        self.assertTrue(sim.no_request_within(0.2), "more than one request for one Refresh")
        sim.stop()

        failing = self.simulator("--status", "500")
        self.compare(ERROR_PICTURE, self.refresh(failing))
        self.assertTrue(failing.no_request_within(0.2), "more than one request for one Refresh")


if __name__ == "__main__":
    skipping_main.main()
