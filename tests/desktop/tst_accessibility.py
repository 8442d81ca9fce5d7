# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel as a screen reader sees it: the running program's accessibility tree over AT-SPI, read
and operated from outside, under a virtual X server with a private D-Bus session.

The settings are typed and Refresh is pressed through the accessibility interfaces alone, and a
relay switched through its accessibility action must send the module exactly what a mouse click
sends.
"""

import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_layout  # noqa: E402
from desktop_fixture import (SIM, AccessibilityTree, Desktop, ShownPanel,  # noqa: E402
                             artifacts_workspace, wait_until)
from processes import Simulator  # noqa: E402

DEFAULT_ADDRESS = os.environ["QUORVANE_DEFAULT_ADDRESS"]
DEFAULT_PASSWORD = os.environ["QUORVANE_DEFAULT_PASSWORD"]

# What the simulator is told, and what its state document then carries. It writes names
# XML-escaped, and the panel shows a name exactly as the document has it.
PASSWORD = "k3yp4d"
SIM_OPTIONS = ["--password", PASSWORD, "--name", "1=Bore Pump", "--name", "7=R&D", "--name", "9=Küche ☀",
               "--state", "3=1"]
NAMES_AFTER_REFRESH = {1: "Bore Pump", 7: "R&amp;D", 9: "Küche ☀"}

pyatspi = None  # imported once the test's own D-Bus session is in the environment


def states(node):
    node.clear_cache()
    return set(node.getState().getStates())


def name(node):
    node.clear_cache()
    return node.name


def text(node):
    node.clear_cache()
    return node.queryText().getText(0, -1)


def do_action(node, action):
    interface = node.queryAction()
    names = [interface.getName(i) for i in range(interface.nActions)]
    if action not in names:
        raise AssertionError(f"{node.name!r} offers {names}, not {action!r}")
    return interface.doAction(names.index(action))


class PanelAccessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global pyatspi
        cls.workspace = cls.enterClassContext(artifacts_workspace())
        cls.desktop = cls.enterClassContext(Desktop(cls.workspace, accessibility=True))
        pyatspi = cls.desktop.pyatspi

    def setUp(self):
        self.sim = self.enterContext(Simulator(self.workspace, SIM, *SIM_OPTIONS))
        self.panel = self.enterContext(ShownPanel(self.desktop, accessible=True))
        self.x = self.desktop.x
        self.window = self.panel.window
        self.tree = AccessibilityTree(pyatspi, self.panel.pid)

    def point_at_simulator(self, during=None):
        """Types the port and password through EditableText and presses Refresh by its action; calls
        during() half a second into the exchange, when given."""
        port = self.tree.find(pyatspi.ROLE_TEXT, "Port")
        password = self.tree.find(pyatspi.ROLE_PASSWORD_TEXT, "Password")
        self.assertTrue(port.queryEditableText().setTextContents(self.sim.port))
        self.assertTrue(password.queryEditableText().setTextContents(PASSWORD))
        self.assertEqual(text(port), self.sim.port)
        # The action's call returns once the blocked window answers again, so what happens during
        # the exchange comes from another thread.
        timer = threading.Timer(0.5, during) if during else None
        if timer:
            timer.start()
        try:
            do_action(self.tree.find(pyatspi.ROLE_PUSH_BUTTON, "Refresh"), "Press")
        finally:
            if timer:
                timer.join()
        self.assertEqual(self.sim.next_request(), f"/current_state.xml?pw={PASSWORD}&")
        status = self.tree.find(pyatspi.ROLE_LABEL, description="Status")
        self.assertTrue(wait_until(lambda: name(status) == "Success"), name(status))

    def test_every_control_has_its_name_role_and_state(self):
        focusable = {pyatspi.STATE_FOCUSABLE, pyatspi.STATE_ENABLED, pyatspi.STATE_SHOWING}
        editable = focusable | {pyatspi.STATE_EDITABLE}
        expected = [
            # role, name, description, states it must have, action it must offer
            (pyatspi.ROLE_TEXT, "IP", None, editable, None),
            (pyatspi.ROLE_TEXT, "Port", None, editable, None),
            (pyatspi.ROLE_PASSWORD_TEXT, "Password", None, editable, None),
            (pyatspi.ROLE_PUSH_BUTTON, "Refresh", None, focusable, "Press"),
            (pyatspi.ROLE_LABEL, "", "Status", {pyatspi.STATE_SHOWING}, None),
            (pyatspi.ROLE_IMAGE, "16 Relays", None, {pyatspi.STATE_SHOWING}, None),
        ] + [
            (pyatspi.ROLE_CHECK_BOX, window_layout.PLACEHOLDERS[n - 1], f"Relay {n}", focusable, "Toggle")
            for n in range(1, 17)
        ]
        for role, wanted_name, description, wanted_states, action in expected:
            with self.subTest(name=wanted_name, description=description):
                node = self.tree.find(role, wanted_name, description)
                self.assertLessEqual(wanted_states, states(node))
                if role == pyatspi.ROLE_CHECK_BOX:
                    self.assertNotIn(pyatspi.STATE_CHECKED, states(node))
                if action is not None:
                    actions = node.queryAction()
                    self.assertIn(action, [actions.getName(i) for i in range(actions.nActions)])

    def test_window_and_fields_read_as_shown(self):
        frames = [node for node in self.tree.all() if node.name == window_layout.TITLE]
        self.assertEqual(len(frames), 1, "no accessible carries the window's title")
        self.assertEqual(text(self.tree.find(pyatspi.ROLE_TEXT, "IP")), DEFAULT_ADDRESS)
        self.assertEqual(text(self.tree.find(pyatspi.ROLE_TEXT, "Port")), "6363")
        # A screen reader must not speak the password.
        shown = text(self.tree.find(pyatspi.ROLE_PASSWORD_TEXT, "Password"))
        self.assertNotIn(DEFAULT_PASSWORD, shown)

    def test_no_focusable_control_is_nameless(self):
        for node in self.tree.all():
            if pyatspi.STATE_FOCUSABLE in states(node):
                with self.subTest(role=node.getRoleName(), description=node.description):
                    self.assertNotEqual(node.name, "")

    def test_refresh_through_the_accessibility_interface(self):
        self.point_at_simulator()
        for number, caption in NAMES_AFTER_REFRESH.items():
            with self.subTest(relay=number):
                self.assertEqual(name(self.tree.relay(number)), caption)
        self.assertIn(pyatspi.STATE_CHECKED, states(self.tree.relay(3)))
        self.assertNotIn(pyatspi.STATE_CHECKED, states(self.tree.relay(7)))

    def test_relay_action_sends_what_a_mouse_click_sends(self):
        self.point_at_simulator()
        relay7 = self.tree.relay(7)

        def is_checked():
            return pyatspi.STATE_CHECKED in states(relay7)

        def by_action():
            do_action(relay7, "Toggle")
            return self.sim.next_request()

        def by_mouse():
            x, y, _, _ = self.x.geometry(self.window)
            dx, dy = window_layout.check_box_indicator("relay7")
            self.x.click(x + dx, y + dy)
            return self.sim.next_request()

        action_on = by_action()
        self.assertEqual(action_on, f"/current_state.xml?pw={PASSWORD}&Relay7=1")
        self.assertTrue(wait_until(is_checked))
        action_off = by_action()
        self.assertEqual(action_off, f"/current_state.xml?pw={PASSWORD}&Relay7=0")
        self.assertTrue(wait_until(lambda: not is_checked()))
        self.assertEqual(by_mouse(), action_on)
        self.assertTrue(wait_until(is_checked))
        self.assertEqual(by_mouse(), action_off)
        self.assertTrue(wait_until(lambda: not is_checked()))
        self.assertTrue(self.sim.no_request_within(0.3), "a toggle sent more than one request")

    def test_input_after_an_exchange_without_x_input_is_judged_on_the_display_servers_clock(self):
        # Settings typed and Refresh pressed through AT-SPI alone: the window has had no X input, so
        # the exchange's end is placed on the display server's clock, asked for as the exchange ends.
        # A click made during the exchange must then be discarded and a click well after it delivered.
        self.sim.stop()
        self.sim = self.enterContext(Simulator(self.workspace, SIM, *SIM_OPTIONS, "--delay-ms", "1500"))
        x, y, _, _ = self.x.geometry(self.window)
        dx, dy = window_layout.check_box_indicator("relay7")
        self.point_at_simulator(during=lambda: self.x.click(x + dx, y + dy))
        self.assertTrue(self.sim.no_request_within(1.0), "the click made during the exchange went out")

        # Well after the exchange: the wait above began once the status line read Success.
        self.x.click(x + dx, y + dy)
        self.assertEqual(self.sim.next_request(), f"/current_state.xml?pw={PASSWORD}&Relay7=1",
                         "the click made well after the exchange was not delivered")

    def test_extents_lie_on_the_controls(self):
        window_x, window_y, _, _ = self.x.geometry(self.window)
        for control, node in [("relay7", self.tree.relay(7)),
                              ("portTextBox", self.tree.find(pyatspi.ROLE_TEXT, "Port")),
                              ("connectButton", self.tree.find(pyatspi.ROLE_PUSH_BUTTON, "Refresh"))]:
            with self.subTest(control=control):
                x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                left, top, full_width, full_height = window_layout.rect(control)
                self.assertGreater(width * height, 0)
                self.assertGreaterEqual(x, window_x + left)
                self.assertGreaterEqual(y, window_y + top)
                self.assertLessEqual(x + width, window_x + left + full_width)
                self.assertLessEqual(y + height, window_y + top + full_height)


if __name__ == "__main__":
    unittest.main(verbosity=2)
