# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""The panel's window as these tests find it: its title, and where it puts the controls they aim at,
from its fixed layout in twips (15 to a pixel at 96 dots per inch), scaled to device pixels."""

TITLE = "Quorvane IP 16 Relays"

# The relay boxes' captions before the first Refresh, relay 1 to 16: Check1 twice, then Check N-1.
PLACEHOLDERS = ["Check1", "Check1", "Check2", "Check3", "Check4", "Check5", "Check6", "Check7",
                "Check8", "Check9", "Check10", "Check11", "Check12", "Check13", "Check14", "Check15"]
TWIPS_PER_PIXEL = 15
CLIENT_TWIPS = (11490, 3675)

# left, top, width, height in twips, relative to the window (frame offsets already added).
_RELAYS_FRAME = (120, 120)
CONTROLS = {
    "ipTextBox": (9240, 480, 1815, 375),
    "portTextBox": (9240, 960, 1815, 375),
    "passwordTextBox": (9240, 1440, 1815, 375),
    "connectButton": (8040, 2040, 3015, 735),
    "relay7": (_RELAYS_FRAME[0] + 2040, _RELAYS_FRAME[1] + 1560, 1695, 495),
    "Picture1": (120, 3120, 2175, 495),
}

BANNER_SIZE = (135, 27)  # logical pixels; the 2x picture has twice as many


def client_size(scale=1):
    return tuple(scale * twips // TWIPS_PER_PIXEL for twips in CLIENT_TWIPS)


def rect(name, scale=1):
    """A control's (x, y, width, height) in device pixels inside the window."""
    return tuple(scale * (twips // TWIPS_PER_PIXEL) for twips in CONTROLS[name])


def centre(name, scale=1):
    x, y, width, height = rect(name, scale)
    return x + width // 2, y + height // 2


def check_box_indicator(name, scale=1):
    """A point on a check box's indicator, which sits at the box's left end, vertically centred."""
    x, y, _, height = rect(name, 1)
    return scale * (x + 8), scale * (y + height // 2)


def banner_rect(scale=1):
    """The banner is centred in Picture1."""
    x, y, width, height = rect("Picture1", 1)
    bw, bh = BANNER_SIZE
    left, top = x + (width - bw) // 2, y + (height - bh) // 2
    return scale * left, scale * top, scale * bw, scale * bh
