# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""What the desktop tests share to run the panel and read it: the programs CTest names, a workspace
that keeps its artifacts where CTest asks, the desktop a panel needs (the X server that
tests/support/xvfb-session names in DISPLAY and the private D-Bus session that dbus-run-session
starts for the test process, with the accessibility bus when a test reads the panel as a screen
reader does), the panel once its window is mapped, and the panel's accessibility tree over AT-SPI.

Each piece is a context manager that ends the processes it started by their group's id when it is
left, also when it fails half-way through starting."""

import os
import time
import urllib.request
import warnings

from processes import Panel, StartError, Workspace, session_bus_address, start_accessibility_bus
from window_layout import TITLE
from x_display import XDisplay

PANEL = os.environ["QUORVANE_PANEL"]
SIM = os.environ["QUORVANE_SIM"]
WAIT = 10.0


def wait_until(condition, timeout=WAIT, interval=0.05):
    """True once condition() is; polls it for at most timeout seconds, then gives it a last look."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return condition()


def fetch(url, timeout=10):
    """The body of a GET on the loopback interface, with no proxy whatever the environment says."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    with opener.open(url, timeout=timeout) as answer:
        return answer.read()


def artifacts_workspace():
    """A workspace whose logs and screenshots stay in the directory CTest gives for them."""
    return Workspace(os.environ.get("QUORVANE_ARTIFACTS"))


class Desktop:
    """The test's X server and its private D-Bus session in a workspace. With accessibility the
    session's accessibility bus is started and pyatspi is imported onto it: it finds its bus through
    the environment when first imported, as the panel does, so one test process reads one session.

    One server serves every desktop of a test process. No window outlives the panel that showed it,
    and each desktop puts the pointer back where a new server has it, in the middle of the screen, so
    that no hover is left over from the desktop before."""

    def __init__(self, workspace, accessibility=False):
        self.display = os.environ.get("DISPLAY")
        if not self.display:
            raise StartError("no X display: run the test under tests/support/xvfb-session "
                             "(quorvane_add_test's X_SERVER)")
        session_bus_address()  # fails here, not in the first panel, when the launcher gave none
        self.workspace = workspace
        self.x = XDisplay(self.display)
        width, height = self.x.screen_size()
        self.x.move_pointer(width // 2, height // 2)
        self.pyatspi = _pyatspi_on(workspace, self.display) if accessibility else None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


def _pyatspi_on(workspace, display):
    start_accessibility_bus(workspace, display)
    # pyatspi wraps calls that libatspi has since renamed; that is its business, not ours.
    warnings.filterwarnings("ignore", category=DeprecationWarning, module=r"pyatspi\b")
    warnings.filterwarnings("ignore", category=ImportWarning)
    import pyatspi
    return pyatspi


class ShownPanel(Panel):
    """The panel program on a desktop, once its window is mapped; window is the window's id. Fails the
    test, with the panel's log, when no window comes."""

    def __init__(self, desktop, path=PANEL, **options):
        super().__init__(desktop.workspace, path, desktop.display, **options)
        try:
            self.window = desktop.x.find_window(TITLE)
            if self.window is None:
                raise AssertionError("the panel's window did not appear: " + self.log())
        except BaseException:
            self.stop()
            raise


class AccessibilityTree:
    """The accessibility tree of the application that a process shows on the bus, read afresh on
    every look-up. Fails the test when the process does not show up with its controls in time."""

    def __init__(self, pyatspi, pid):
        self.pyatspi = pyatspi
        desktop = pyatspi.Registry.getDesktop(0)

        def ours():
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.get_process_id() == pid:
                    return child
            return None

        if not wait_until(lambda: ours() is not None and ours().childCount > 0):
            raise AssertionError("the panel did not show up on the accessibility bus")
        self.application = ours()

    def all(self, limit=200):
        found, pending = [], [self.application]
        while pending and len(found) < limit:
            node = pending.pop(0)
            node.clear_cache()
            found.append(node)
            pending.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        return found

    def find(self, role, name=None, description=None):
        matches = [node for node in self.all() if node.getRole() == role
                   and (name is None or node.name == name)
                   and (description is None or node.description == description)]
        if len(matches) != 1:
            raise AssertionError(f"{len(matches)} accessibles with role {role}, name {name!r}, "
                                 f"description {description!r}")
        return matches[0]

    def relay(self, number):
        return self.find(self.pyatspi.ROLE_CHECK_BOX, description=f"Relay {number}")
