# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The real program on a real X server against the simulator: typed settings, Refresh and switching
relay 7 with real mouse and keyboard input, checked in the simulator's request log and state and in
the pixels on the screen, which must match, pixel for pixel in each relay box and the status line,
a window of the panel's class drawn with the state the module answered (reference_window.py).

The tests run in their numbered order, each on the window the one before left."""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from desktop_fixture import SIM, Desktop, ShownPanel, artifacts_workspace, fetch  # noqa: E402
from processes import Simulator, sanitizer_env  # noqa: E402
from reference_window import Reference  # noqa: E402

PASSWORD = "wicket9"
DEFAULT_PASSWORD = os.environ["QUORVANE_DEFAULT_PASSWORD"]
REQUEST_TIMEOUT = 10.0
SCREEN_TIMEOUT = 10.0
# How long a request that should not come is waited for.
QUIET = 0.5
RELAY_UNDER_TEST = 7
# Three relays start on: the update pass then changes boxes, which would turn into extra requests if
# the panel took its own changes for clicks.
STARTS_ON = {3, 10, 16}
RELAYS = range(1, 17)


def module_names():
    """The simulator's relay names unless --name gives others, as its --help lists them."""
    text = subprocess.run([SIM, "--help"], capture_output=True, text=True, timeout=10, check=True).stdout
    listing = text.partition("Relay names unless --name gives others:\n")[2]
    names = dict(re.findall(r"^ +(\d+) (.*)$", listing, re.MULTILINE))
    return [names.get(str(relay)) for relay in RELAYS]


def relay_state(document, relay):
    """The state of relay N in the simulator's own document, None when it has none."""
    match = re.search(rf"<Relay{relay}>.*?<State>(\d+)</State>", document, re.DOTALL)
    return int(match.group(1)) if match else None


# The regions a screenshot is judged by: the 16 relay boxes (1 … 16) and the status line (0).
def region_rect(region):
    return window_layout.rect("statusLabel" if region == 0 else f"relay{region}")


def region_name(region):
    return "status line" if region == 0 else f"relay {region}"


def same_region(a, b, region):
    return a.same_pixels(b, region_rect(region))


def mismatching_regions(shown, expected):
    return [region for region in range(0, 17) if not same_region(shown, expected, region)]


def region_names(regions):
    return ", ".join(region_name(region) for region in regions)


class PanelEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool, package in (("xdotool", "xdotool"), ("import", "ImageMagick")):
            if shutil.which(tool) is None:
                raise AssertionError(f"{package} is missing: scripts/install-deps installs it")
        if PASSWORD == DEFAULT_PASSWORD:
            raise AssertionError("the test's password must differ from the one the panel starts with")
        cls.workspace = cls.enterClassContext(artifacts_workspace())
        cls.desktop = cls.enterClassContext(Desktop(cls.workspace))
        cls.x = cls.desktop.x
        states = [word for relay in RELAYS for word in ("--state", f"{relay}={int(relay in STARTS_ON)}")]
        cls.sim = cls.enterClassContext(
            Simulator(cls.workspace, SIM, "--password", PASSWORD, *states, env=sanitizer_env()))
        cls.panel = cls.enterClassContext(ShownPanel(cls.desktop, env=sanitizer_env()))
        cls.window = cls.panel.window
        cls.left, cls.top, width, height = cls.x.geometry(cls.window)
        if (width, height) != window_layout.client_size():
            raise AssertionError(f"the window is {width}x{height}, not {window_layout.client_size()}")
        cls.expected_log, cls.log = [], []
        cls.at_start = cls.last_shown = None

    def on_screen(self, point):
        return self.left + point[0], self.top + point[1]

    def centre_of(self, control):
        return self.on_screen(window_layout.centre(control))

    def off_window(self):
        """Somewhere on the screen but off the window, so that no control is drawn hovered."""
        width, height = window_layout.client_size()
        return self.left + width + 20, self.top + height + 20

    def reference(self, name, document=None):
        return Reference(self.workspace, self.desktop.display, name, status="Success" if document else "",
                         document=document)

    def capture_until_like(self, expected, name):
        """The window's pixels once all regions look as in expected, or the last look when the time
        is up, with the regions that differ."""
        path = self.workspace.artifact(name)
        deadline = time.monotonic() + SCREEN_TIMEOUT
        while True:
            shown = self.x.screenshot(self.window, path)
            mismatching = mismatching_regions(shown, expected)
            if not mismatching or time.monotonic() > deadline:
                return shown, mismatching
            time.sleep(0.1)

    def expect_request(self, target):
        """The simulator logs target next, waiting for it to arrive; the log holds what was expected."""
        self.expected_log.append(target)
        logged = self.sim.next_request(REQUEST_TIMEOUT)
        if logged is not None:
            self.log.append(logged)
        self.assertEqual(self.log, self.expected_log)

    def fetch_document(self):
        """The simulator's state document as a plain client fetches it, without the panel's trailing
        "&" so that these requests stand apart in the log."""
        target = f"/current_state.xml?pw={PASSWORD}"
        document = fetch(f"http://127.0.0.1:{self.sim.port}{target}", timeout=5).decode()
        self.expect_request(target)
        return document

    def verify_request_log(self):
        """The log holds exactly the expected requests; nothing more comes within QUIET."""
        self.assertEqual(self.log, self.expected_log)
        late = self.sim.next_request(QUIET)
        self.assertIsNone(late, f"unexpected request {late!r} after {self.expected_log}")

    def test_1_starts_with_placeholder_captions(self):
        reference = self.reference("reference-at-start.png")
        for relay in RELAYS:
            self.assertEqual(reference.caption(relay), window_layout.PLACEHOLDERS[relay - 1])
            self.assertFalse(reference.checked(relay), f"relay {relay}")

        shown, mismatching = self.capture_until_like(reference.image, "panel-at-start.png")
        self.assertFalse(mismatching, "unlike a fresh window: " + region_names(mismatching))
        type(self).at_start = type(self).last_shown = shown
        # No request at start.
        self.verify_request_log()

    def test_2_refresh_shows_module_names_and_states(self):
        self.assertIsNotNone(self.at_start)
        self.x.replace_text(*self.centre_of("ipTextBox"), "127.0.0.1")
        self.x.replace_text(*self.centre_of("portTextBox"), self.sim.port)
        self.x.replace_text(*self.centre_of("passwordTextBox"), PASSWORD)
        self.x.click(*self.centre_of("connectButton"))
        self.x.move_pointer(*self.off_window())
        self.expect_request(f"/current_state.xml?pw={PASSWORD}&")

        reference = self.reference("reference-after-refresh.png", self.fetch_document())
        names = module_names()
        for relay in RELAYS:
            self.assertEqual(reference.caption(relay), names[relay - 1])
            self.assertEqual(reference.checked(relay), relay in STARTS_ON, f"relay {relay}")

        shown, mismatching = self.capture_until_like(reference.image, "panel-after-refresh.png")
        self.assertFalse(mismatching, "unlike the module's names and states: " + region_names(mismatching))
        for relay in RELAYS:
            self.assertFalse(same_region(shown, self.at_start, relay),
                             f"relay {relay} still looks as at start")
        type(self).last_shown = shown
        self.verify_request_log()

    # In this order: relay 7 is off after Refresh, so the first click ticks it and the second clears it.
    def test_3_switching_relay_7_ticks_it(self):
        self.switch_relay_7(1, "tick")

    def test_4_switching_relay_7_clears_it(self):
        self.switch_relay_7(0, "clear")

    def switch_relay_7(self, value, tag):
        self.assertIsNotNone(self.last_shown)
        before = self.last_shown
        self.x.click(*self.on_screen(window_layout.check_box_indicator(f"relay{RELAY_UNDER_TEST}")))
        self.x.move_pointer(*self.off_window())
        self.expect_request(f"/current_state.xml?pw={PASSWORD}&Relay{RELAY_UNDER_TEST}={value}")

        document = self.fetch_document()
        self.assertEqual(relay_state(document, RELAY_UNDER_TEST), value)
        reference = self.reference(f"reference-{tag}.png", document)
        self.assertEqual(reference.checked(RELAY_UNDER_TEST), value == 1)
        # The point clicked is the middle of the check mark square as the style lays it out, to the
        # half pixel that a square of even size leaves.
        point = window_layout.check_box_indicator(f"relay{RELAY_UNDER_TEST}")
        x, y, width, height = reference.relays[RELAY_UNDER_TEST - 1]["indicator"]
        middle = (x + (width - 1) / 2, y + (height - 1) / 2)
        self.assertTrue(all(abs(point[i] - middle[i]) <= 0.5 for i in (0, 1)),
                        f"{point} is not the middle {middle} of the indicator at {x},{y} {width}x{height}")
        # All 16 boxes are compared, relay 7 too although the click gave it the keyboard focus: with no
        # window manager the panel's window never becomes the active one, so Qt draws no focus frame.
        shown, mismatching = self.capture_until_like(reference.image, f"panel-{tag}.png")
        self.assertFalse(mismatching, "unlike the module's answer: " + region_names(mismatching))
        self.assertFalse(same_region(shown, before, RELAY_UNDER_TEST), "relay 7 looks as before the click")
        type(self).last_shown = shown
        self.verify_request_log()


if __name__ == "__main__":
    unittest.main(verbosity=2, failfast=True)
