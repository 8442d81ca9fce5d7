# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel's window as these tests find it: its title, its relay boxes' placeholder captions and
where it puts the controls they aim at, read from the program's own layout table (exported at build
time to QUORVANE_WINDOW_LAYOUT) in pixels on the window at 96 dots per inch, scaled to device
pixels."""

import json
import os

with open(os.environ["QUORVANE_WINDOW_LAYOUT"], encoding="utf-8") as _file:
    _TABLE = json.load(_file)

TITLE = _TABLE["title"]
# The relay boxes' captions before the first Refresh, relay 1 first.
PLACEHOLDERS = _TABLE["placeholders"]

BANNER_SIZE = (135, 27)  # logical pixels; the 2x picture has twice as many


def client_size(scale=1):
    return tuple(scale * pixels for pixels in _TABLE["clientSize"])


def rect(name, scale=1):
    """A control's (x, y, width, height) in device pixels inside the window."""
    return tuple(scale * pixels for pixels in _TABLE["controls"][name])


def centre(name, scale=1):
    x, y, width, height = rect(name, scale)
    return x + width // 2, y + height // 2


# The check mark square sits at a check box's left end, vertically centred: 14 px across in Qt's own
# style (13 in the Windows one), so pixel 7 is the nearest to its middle, 6.5 (tst_panel_e2e holds
# this to the square as the style lays it out).
INDICATOR_MIDDLE_X = 7


def check_box_indicator(name, scale=1):
    """A point in the middle of a check box's indicator."""
    x, y, _, height = rect(name, 1)
    return scale * (x + INDICATOR_MIDDLE_X), scale * (y + height // 2)


def banner_rect(scale=1):
    """The banner is centred in Picture1."""
    x, y, width, height = rect("Picture1", 1)
    bw, bh = BANNER_SIZE
    left, top = x + (width - bw) // 2, y + (height - bh) // 2
    return scale * left, scale * top, scale * bw, scale * bh
