# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel's .exe end to end: on Wine's windows platform on this test's X server, driven with the
X server's own mouse and keyboard (xdotool), against the native simulator on 127.0.0.1, which Wine
shares (wine_window.py says where the simulator and the layout table come from).

What the panel did is read from the simulator's request lines and from the window's pixels at the
layout table's positions: a ticked box's indicator holds the tick, an unticked one its white ground
alone, a caption changes its pixels when its text changes, and the status line's word is the one
whose picture in docs/ it matches exactly. A tool tip is a window of the program's own on the X
server, and the pointer's picture is the X server's. Every wait is on a request line, a
screenshot, a window or the pointer, bounded in time."""

import contextlib
import os
import select
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from wine_window import (SIM, SUCCESS_PICTURE, WAIT, StatusWords, WineWindowTest,  # noqa: E402
                         ink, needs_native_build, rgb)
import wine_window  # noqa: E402
import skipping_main  # noqa: E402
from processes import Simulator  # noqa: E402
from rgb_image import RgbImage  # noqa: E402

# The panel gives up on a silent module after 4.5 s, on a connection that is not taken after 3 s;
# the rest is a screenshot's time.
ERROR_WITHIN = 4.5
CONNECT_LIMIT = 3.0
# How long the pointer rests on a caption that fits for a tool tip that should not come; Qt shows
# one after 0.7 s.
TOOL_TIP_WAIT = 3.0


def ticked(shot, name):
    """Whether a check box shows its tick: inside the indicator's frame, whose ground is white, the
    tick is drawn dark, or blue while the pointer is over the box."""
    x, y = wine_window.window_layout.check_box_indicator(name)
    return any(min(rgb(shot, column, row)) < 0xa0 for row in range(y - 4, y + 5) for column in range(x - 4, x + 3))


@contextlib.contextmanager
def unanswered_port():
    """A port on 127.0.0.1 whose listener's queue is full, so that a new connection is never taken:
    the system drops its handshake, as a module that is switched off does on the network."""
    with contextlib.ExitStack() as stack:
        listener = stack.enter_context(socket.socket())
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        port = listener.getsockname()[1]
        for _ in range(8):
            client = stack.enter_context(socket.socket())
            client.setblocking(False)
            client.connect_ex(("127.0.0.1", port))
            if not select.select([], [client], [], 0.5)[1]:
                yield port
                return
        raise RuntimeError("the listener's queue did not fill")


@needs_native_build
class WineEndToEnd(WineWindowTest):
    def setUp(self):
        super().setUp()
        self.status = StatusWords()

    def start(self, *sim_options):
        self.sim = self.enterContext(Simulator(self.workspace, SIM, *sim_options))
        self.start_panel()
        self.type_into("portTextBox", self.sim.port)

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
        self.assertEqual(self.status.read(before), "", "the status line was not blank at start")
        after = self.refresh()
        self.assertFalse(ticked(after, "relay1"), "relay 1, off, was ticked")
        # The simulator's name for relay 1 has far more ink than the placeholder it replaces.
        caption = wine_window.window_layout.rect("relay1")
        self.assertGreater(ink(after, caption), ink(before, caption) + 20, "relay 1 kept its placeholder")
        self.assertEqual(self.status.read(after), "Success")

        self.click("relay1")
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=relay&Relay1=1")
        switched = self.until_shot(lambda s: ticked(s, "relay1"))
        self.assertIsNotNone(switched, "the answer did not tick relay 1")
        self.assertEqual(self.status.read(switched), "Success")
        self.assertIsNone(self.sim.next_request(timeout=1.0), "more than one request for one click")

    def refresh_from(self, sim, condition, failure):
        """Refresh against another simulator, and the window once condition holds for it."""
        self.type_into("portTextBox", sim.port)
        self.click("connectButton")
        self.assertEqual(sim.next_request(), "/current_state.xml?pw=relay&")
        shot = self.until_shot(condition)
        self.assertIsNotNone(shot, failure)
        self.assertEqual(self.status.read(shot), "Success")

    def test_names_in_every_character_set_are_shown_as_in_the_picture_in_docs(self):
        # The relays' frame after Refresh against the simulator's names, which hold "Küche": a wrong
        # decoding shows them otherwise. Between two answers, a module that calls relay 5 otherwise
        # changes the frame, so that each answer is seen to be applied.
        self.start("--name", "5=Kitchen")
        relays = wine_window.window_layout.rect("relaysFrame")
        shown = RgbImage.load(SUCCESS_PICTURE).crop(*relays).data
        names = lambda shot: shot.crop(*relays).data  # noqa: E731
        # Labels the window's label table maps to decoders of the ICU the .exe ships with.
        for label in ("utf-8", "latin1", "windows-1252", "UTF-16"):
            with self.subTest(label=label), Simulator(self.workspace, SIM, "--charset", label) as sim:
                self.refresh_from(self.sim, lambda s: names(s) != shown, "relay 5 was not renamed")
                self.refresh_from(sim, lambda s: names(s) == shown,
                                  f"the names sent in {label} were shown otherwise than in docs/")

    def test_a_cut_caption_shows_whole_in_a_tool_tip(self):
        self.start("--state", "3=1", "--name", "1=WWWWWWWWWW")
        self.refresh()
        # Relay 5's name, Küche, fits its box.
        self.x.move_pointer(*self.at("relay5"))
        self.assertIsNone(self.tool_tip(TOOL_TIP_WAIT), "a caption that fits showed a tool tip")
        self.x.move_pointer(*self.at("relay1"))
        rested = time.monotonic()
        tip = self.tool_tip(WAIT)
        self.assertIsNotNone(tip, "relay 1's cut caption showed no tool tip")
        self.assertLess(time.monotonic() - rested, TOOL_TIP_WAIT,
                        "the tool tip came later than the one for a caption that fits was waited for")
        # The whole caption is wider than relay 1's box, which cuts it.
        _, _, width, height = self.x.geometry(tip)
        self.assertGreater(width, wine_window.window_layout.rect("relay1")[2])
        # It fades in, as Windows' tool tips do: its text is read once it stands out from its ground,
        # inside its frame, before the tip hides again.
        deadline = time.monotonic() + 5.0
        while True:
            shot = self.x.screenshot(tip, self.workspace.artifact("tool-tip.png"))
            ground = rgb(shot, 2, 2)
            text = sum(rgb(shot, x, y) != ground for y in range(2, height - 2) for x in range(2, width - 2))
            if text > 20 or time.monotonic() > deadline:
                break
        self.assertGreater(text, 20, "the tool tip showed no text")

    def error_after(self, port, what):
        """Refresh against the port, and the seconds from before the click until the status line
        read Error. Timed from before the click: the limits run from the moment the panel takes it."""
        self.type_into("portTextBox", str(port))
        clicked = time.monotonic()
        self.click("connectButton")
        shot = self.until_shot(lambda s: self.status.read(s) == "Error", timeout=ERROR_WITHIN + 3)
        elapsed = time.monotonic() - clicked
        self.assertIsNotNone(shot, f"the status line did not read Error for {what}: "
                             f"it read {self.status.read(self.shot())!r}")
        return elapsed

    def test_error_comes_at_the_exchanges_and_the_connections_limits(self):
        self.start("--state", "3=1")
        self.assertEqual(self.status.read(self.refresh()), "Success")
        silent = self.enterContext(Simulator(self.workspace, SIM, "--hang", "--hang-ms", "20000"))
        elapsed = self.error_after(silent.port, "a silent module")
        self.assertGreaterEqual(elapsed, ERROR_WITHIN)
        self.assertLess(elapsed, ERROR_WITHIN + 1.0)

        self.refresh_from(self.sim, lambda s: self.status.read(s) == "Success",
                          "the module's answer did not turn Error into Success")
        with unanswered_port() as port:
            elapsed = self.error_after(port, "a connection not taken")
        # Not the 4.5 s of the whole exchange: the connection's own limit ends it.
        self.assertGreaterEqual(elapsed, CONNECT_LIMIT)
        self.assertLess(elapsed, CONNECT_LIMIT + 1.0)

    def test_the_pointer_is_busy_and_a_click_dropped_during_the_freeze_and_one_after_it_sent(self):
        self.start("--state", "3=1", "--delay-ms", "1500")
        self.click("connectButton")
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=relay&")
        frozen = self.x.pointer_image()
        # The answer is 1.5 s away: this click lands while the window is frozen.
        self.click("relay1")
        answered = self.until_shot(lambda s: ticked(s, "relay3"))
        self.assertIsNotNone(answered, "the delayed answer was not applied")
        self.assertEqual(self.status.read(answered), "Success")
        self.assertIsNone(self.sim.next_request(timeout=2.0), "the click made during the freeze was sent")
        self.assertFalse(ticked(self.shot(), "relay1"), "the click made during the freeze ticked relay 1")
        # The pointer was the busy one during the freeze: neither the arrow it is over the same
        # controls now nor the I-beam it turns into over a text field.
        arrow = self.until_pointer(lambda pointer: pointer != frozen)
        self.assertIsNotNone(arrow, "the pointer stayed as it was during the freeze")
        self.x.move_pointer(*self.at("ipTextBox"))
        self.assertIsNotNone(self.until_pointer(lambda pointer: pointer not in (arrow, frozen)),
                             "the pointer over a text field was the arrow or the one of the freeze")
        # The window takes input again once the answer is applied.
        self.click("relay1")
        self.assertEqual(self.sim.next_request(), "/current_state.xml?pw=relay&Relay1=1",
                         "a click after the freeze was not sent")

    def test_closing_the_window_ends_the_program_with_status_0(self):
        self.start()
        self.x.run("xdotool", "key", "--window", self.window, "alt+F4")
        self.panel.popen.wait(timeout=WAIT)
        self.assertEqual(self.panel.popen.returncode, 0, self.panel.log())


if __name__ == "__main__":
    skipping_main.main()
