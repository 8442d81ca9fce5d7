# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel on a high-DPI screen: with QT_SCALE_FACTOR=2 the window is twice as big in device
pixels, every control sits at twice its place, and the banner and the icon come from their 2x
pictures instead of being the 1x ones drawn bigger. The same checks at scale 1 pin the baseline.

Screenshots are kept in the artifacts directory as panel-1x.png and panel-2x.png.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from desktop_fixture import SIM, Desktop, ShownPanel, artifacts_workspace  # noqa: E402
from processes import Simulator  # noqa: E402
from rgb_image import RgbImage  # noqa: E402

ARTWORK = os.environ["QUORVANE_ARTWORK"]
DEFAULT_PASSWORD = os.environ["QUORVANE_DEFAULT_PASSWORD"]

# A picture drawn 1:1 matches its file to the sample; these bounds leave room for nothing else.
MEAN_DIFFERENCE = 1.0
SHARE_OFF = 0.005


def artwork(name):
    return RgbImage.load(os.path.join(ARTWORK, name))


def matches(picture, reference):
    mean, share = picture.difference(reference)
    return mean <= MEAN_DIFFERENCE and share <= SHARE_OFF


class AtScale:
    """The checks for one scale factor; the subclasses below name the scale and its pictures."""

    scale = None
    banner = None
    icon = None

    @classmethod
    def setUpClass(cls):
        cls.workspace = cls.enterClassContext(artifacts_workspace())
        desktop = cls.enterClassContext(Desktop(cls.workspace))
        cls.x = desktop.x
        # Room for the 2x window (CTest asks the X server for 1920x1080): there is no window manager,
        # so it sits at the top left, and any part past the screen's edge would be cut off.
        width, height = window_layout.client_size(cls.scale)
        screen_width, screen_height = cls.x.screen_size()
        if width > screen_width or height > screen_height:
            raise AssertionError(f"the {screen_width}x{screen_height} screen has no room for the "
                                 f"{width}x{height} window")
        cls.sim = cls.enterClassContext(Simulator(cls.workspace, SIM))
        cls.panel = cls.enterClassContext(
            ShownPanel(desktop, scale=cls.scale, log_name=f"panel-{cls.scale}x.log"))
        cls.window = cls.panel.window

    def screen_point(self, point):
        x, y, _, _ = self.x.geometry(self.window)
        return x + point[0], y + point[1]

    def test_window_is_the_client_area_times_the_scale(self):
        _, _, width, height = self.x.geometry(self.window)
        self.assertEqual((width, height), window_layout.client_size(self.scale))

    def test_banner_is_drawn_from_its_picture_for_the_scale(self):
        reference = artwork(self.banner)
        self.assertEqual(reference.size, window_layout.banner_rect(self.scale)[2:])
        path = self.workspace.artifact(f"panel-{self.scale}x.png")
        # The first screenshot may come before the first paint.
        deadline = time.monotonic() + 5
        while True:
            shown = self.x.screenshot(self.window, path).crop(*window_layout.banner_rect(self.scale))
            if matches(shown, reference) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertTrue(matches(shown, reference),
                        f"banner differs from {self.banner}: {shown.difference(reference)}; see {path}")

    def test_window_icon_is_the_picture_for_the_scale(self):
        icons = self.x.window_icons(self.window)
        reference = artwork(self.icon)
        self.assertIn(reference.size, icons, f"the window offers icons of {sorted(icons)}")
        self.assertTrue(matches(icons[reference.size], reference),
                        icons[reference.size].difference(reference))

    def test_controls_work_at_their_scaled_places(self):
        # Typing the port, pressing Refresh and ticking a relay each hit their control only where
        # the layout, scaled, puts it.
        self.x.replace_text(*self.screen_point(window_layout.centre("portTextBox", self.scale)),
                            self.sim.port)
        self.x.click(*self.screen_point(window_layout.centre("connectButton", self.scale)))
        self.assertEqual(self.sim.next_request(), f"/current_state.xml?pw={DEFAULT_PASSWORD}&")
        self.x.click(*self.screen_point(window_layout.check_box_indicator("relay7", self.scale)))
        self.assertEqual(self.sim.next_request(),
                         f"/current_state.xml?pw={DEFAULT_PASSWORD}&Relay7=1")


class AtScale1(AtScale, unittest.TestCase):
    scale = 1
    banner = "banner.png"
    icon = "icon.png"


class AtScale2(AtScale, unittest.TestCase):
    scale = 2
    banner = "banner@2x.png"
    icon = "icon@2x.png"

    def test_comparison_tells_the_2x_banner_from_the_1x_one_drawn_bigger(self):
        # Guards the bounds above: were Qt to draw the 1x banner at twice its size, the banner test
        # would see it.
        self.assertFalse(matches(artwork("banner.png").scaled_nearest(2), artwork("banner@2x.png")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
