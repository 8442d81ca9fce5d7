# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The real program on a real X server while its exchange blocks it: against a simulator that answers
late and one that never answers, a relay click, a Refresh click and Return made during the freeze
must send nothing and change no box, the pointer must show busy for the length of the exchange, and
a click made after it must be sent as usual.

The pointer's image and the window's pixels are asked of the X server itself (XServerView), which
answers while the panel is blocked."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from desktop_fixture import SIM, Desktop, ShownPanel, artifacts_workspace  # noqa: E402
from process_groups import open_sockets  # noqa: E402
from processes import Simulator, sanitizer_env  # noqa: E402
from reference_window import ARROW_TITLE, ArrowWindow, Reference  # noqa: E402
from x_display import XServerView  # noqa: E402

PASSWORD = "frost7"
ANSWER_DELAY_MS = 3000
REQUEST_TIMEOUT = 10.0
# How long a request that should not come is waited for, once the exchange is over.
QUIET = 1.5
# Desktops grey out a window that has not answered for this long and offer to kill it.
UNRESPONSIVE = 5.0
RELAY_CLICKED = 2
# On the window, in the Relays frame right of the last column of boxes: no control, the plain pointer.
RESTING_POINT = (490, 90)
RELAYS = range(1, 17)


class RequestsSeen:
    """How many requests the simulator has seen: logged when it answers late; when it hangs it holds
    each connection it accepts and logs nothing, so its sockets past those it started with count."""

    def __init__(self, sim, late):
        self.sim, self.late = sim, late
        self.logged = []
        self.sockets_at_start = open_sockets(sim.pid)

    def at_least(self, count, timeout):
        """The number seen once it reaches count, or when timeout seconds have passed."""
        deadline = time.monotonic() + timeout
        while True:
            if self.late:
                request = self.sim.next_request(max(deadline - time.monotonic(), 0))
                if request is not None:
                    self.logged.append(request)
                seen = len(self.logged)
            else:
                seen = open_sockets(self.sim.pid) - self.sockets_at_start
            if seen >= count or time.monotonic() >= deadline:
                return seen
            if not self.late:
                time.sleep(0.02)


class FreezeEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("xdotool") is None:
            raise AssertionError("xdotool is missing: scripts/install-deps installs it")
        cls.workspace = cls.enterClassContext(artifacts_workspace())
        cls.desktop = cls.enterClassContext(Desktop(cls.workspace))
        cls.x = cls.desktop.x
        cls.server = cls.enterClassContext(XServerView(cls.desktop.display))

    def pointer_becomes(self, wanted, timeout):
        """True once the pointer looks as wanted, polled until the time is up."""
        deadline = time.monotonic() + timeout
        while True:
            if self.server.pointer() == wanted:
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)

    def plain_arrow(self):
        """Qt's plain arrow as this X server draws it, read over a window of its own. Read over the
        panel instead, it would depend on whether the panel has yet caught up with the pointer's last
        move (from a text field, say, whose pointer is another)."""
        with ArrowWindow(self.workspace, self.desktop.display):
            window = self.x.find_window(ARROW_TITLE)
            self.assertIsNotNone(window, "the arrow window did not appear")
            left, top, width, height = self.x.geometry(window)
            self.x.move_pointer(left + width // 2, top + height // 2)
            # The same image twice in a row, a little apart, is what the server settled on.
            last = None
            deadline = time.monotonic() + REQUEST_TIMEOUT
            while time.monotonic() < deadline:
                time.sleep(0.05)
                now = self.server.pointer()
                if now is not None and now == last:
                    return now
                last = now
        return None

    def window_once_status_is(self, window, expected, timeout):
        """The window's pixels once its status line looks as in expected, polled until the time is up;
        None then."""
        deadline = time.monotonic() + timeout
        while True:
            shown = self.server.window_image(window)
            if shown is not None and shown.same_pixels(expected.image, window_layout.rect("statusLabel")):
                return shown
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def reference_with_status(self, status):
        """What the status line shows for a status word."""
        return Reference(self.workspace, self.desktop.display, f"reference-status-{status or 'none'}.png",
                         status=status)

    def test_module_answers_after_3_s(self):
        self.input_during_the_exchange_is_discarded(True, "Success", (ANSWER_DELAY_MS - 200) / 1000)

    def test_module_never_answers(self):
        # The client gives up after 4.5 s in all.
        self.input_during_the_exchange_is_discarded(False, "Error", 4.3)

    def input_during_the_exchange_is_discarded(self, late, status, busy_at_least):
        """busy_at_least: how long after the click the pointer shows busy at least, the exchange's own
        length, in seconds."""
        # The relays carry the names the boxes start with, all off: an answer to Refresh leaves every
        # box as it was, so any box that changes was changed by a replayed click.
        names = [word for relay in RELAYS
                 for word in ("--name", f"{relay}={window_layout.PLACEHOLDERS[relay - 1]}")]
        mode = ["--delay-ms", str(ANSWER_DELAY_MS)] if late else ["--hang"]
        sim = self.enterContext(
            Simulator(self.workspace, SIM, "--password", PASSWORD, *names, *mode, env=sanitizer_env()))
        requests = RequestsSeen(sim, late)

        panel = self.enterContext(ShownPanel(self.desktop, env=sanitizer_env(),
                                             log_name=f"panel-{'late' if late else 'silent'}.log"))
        left, top, _, _ = self.x.geometry(panel.window)

        def on_screen(point):
            return left + point[0], top + point[1]

        width, height = window_layout.client_size()
        off_window = (left + width + 20, top + height + 20)
        connect = on_screen(window_layout.centre("connectButton"))
        relay = on_screen(window_layout.check_box_indicator(f"relay{RELAY_CLICKED}"))
        resting = on_screen(RESTING_POINT)
        self.x.replace_text(*on_screen(window_layout.centre("portTextBox")), sim.port)
        self.x.replace_text(*on_screen(window_layout.centre("passwordTextBox")), PASSWORD)

        plain_pointer = self.plain_arrow()
        self.assertIsNotNone(plain_pointer, "the X server does not show its pointer")
        self.x.move_pointer(*resting)
        self.assertTrue(self.pointer_becomes(plain_pointer, REQUEST_TIMEOUT),
                        "the pointer over the idle panel is no arrow")
        self.x.move_pointer(*off_window)
        # Drawn before the click, so that no rendering falls into the timed stretch.
        at_rest, answered = self.reference_with_status(""), self.reference_with_status(status)
        before = self.window_once_status_is(panel.window, at_rest, REQUEST_TIMEOUT)
        self.assertIsNotNone(before, "cannot capture the window")

        self.x.click(*connect)
        clicked = time.monotonic()
        self.assertEqual(requests.at_least(1, REQUEST_TIMEOUT), 1)
        # The request is out, so the window is blocked now: the busy pointer must be on the server already.
        self.x.move_pointer(*resting)
        busy_pointer = self.server.pointer()
        self.assertIsNotNone(busy_pointer)
        self.assertNotEqual(busy_pointer, plain_pointer, "the pointer does not show busy during the exchange")

        # While the window is frozen: tick relay 2, press Refresh, press Return (the Refresh button has
        # the focus since the click).
        self.x.click(*relay)
        self.x.click(*connect)
        self.x.key("Return")
        self.x.move_pointer(*resting)
        input_done = time.monotonic() - clicked
        self.assertLess(input_done, busy_at_least,
                        f"the input took until {input_done:.3f} s, past the freeze")

        afterwards = self.pointer_becomes(plain_pointer, UNRESPONSIVE + 2)
        released = time.monotonic() - clicked
        # Nothing of what was done during the freeze goes out: a replayed click would go out at once.
        self.assertEqual(requests.at_least(2, QUIET), 1)
        self.assertTrue(afterwards, "the pointer stays busy after the exchange")
        self.assertGreaterEqual(released, busy_at_least, f"the busy pointer went away after {released:.3f} s")
        self.assertLess(released, UNRESPONSIVE, f"the window was blocked for {released:.3f} s")

        # And no box changes.
        self.x.move_pointer(*off_window)
        shown = self.window_once_status_is(panel.window, answered, UNRESPONSIVE - released)
        self.assertIsNotNone(shown, f"the status line does not read {status} within 5 s")
        shown.save_ppm(self.workspace.artifact(f"freeze-{'late' if late else 'silent'}.ppm"))
        changed = [f"relay {relay}" for relay in RELAYS
                   if not before.same_pixels(shown, window_layout.rect(f"relay{relay}"))]
        self.assertFalse(changed, "changed: " + ", ".join(changed))

        # A click made after the exchange is the user's next click.
        self.x.click(*relay)
        self.assertEqual(requests.at_least(2, REQUEST_TIMEOUT), 2)
        if late:
            self.assertEqual(requests.logged[-1], f"/current_state.xml?pw={PASSWORD}&Relay{RELAY_CLICKED}=1")


if __name__ == "__main__":
    unittest.main(verbosity=2)
