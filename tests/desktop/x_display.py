# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Looks at and drives windows on an X display with the X command-line tools."""

import ctypes
import os
import re
import subprocess
import time

from rgb_image import RgbImage


class _CursorImage(ctypes.Structure):
    """XFixesCursorImage of X11/extensions/Xfixes.h."""
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class XDisplay:
    def __init__(self, display):
        self.display = display

    def run(self, *argv, timeout=10):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display}
        return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)

    def find_window(self, title, timeout=15.0):
        """The id of the mapped window with exactly this title, or None when none came in time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
            ids = found.stdout.split()
            if found.returncode == 0 and ids:
                return ids[0]
            time.sleep(0.1)
        return None

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen, in device pixels."""
        return self._xwininfo("-id", window)

    def screen_size(self):
        """(width, height) of the screen, in device pixels."""
        return self._xwininfo("-root")[2:]

    def _xwininfo(self, *which):
        info = self.run("xwininfo", *which).stdout
        fields = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            match = re.search(rf"^\s*{key}:\s*(-?\d+)", info, re.MULTILINE)
            if not match:
                raise RuntimeError(f"xwininfo gave no {key}: {info!r}")
            fields[key] = int(match.group(1))
        return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"], fields["Width"],
                fields["Height"])

    def move_pointer(self, x, y):
        self._xdotool("mousemove", str(x), str(y))

    def click(self, x, y):
        # No --sync: it would wait for ever when the pointer is already there.
        self._xdotool("mousemove", str(x), str(y), "click", "1")

    def replace_text(self, x, y, text):
        """Clicks into a text field, selects what it holds and types text over it."""
        self.click(x, y)
        self._xdotool("key", "ctrl+a")
        self._xdotool("type", "--delay", "10", text)

    def _xdotool(self, *arguments):
        result = self.run("xdotool", *arguments)
        if result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(arguments)}: {result.stderr}")

    def screenshot(self, window, path):
        """The window's contents as the X server holds them, kept at path as a PNG."""
        result = self.run("import", "-window", window, path, timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"import: {result.stderr}")
        return RgbImage.load(path)

    def matching_screenshot(self, window, path, reference, timeout=10.0):
        """The window once it shows the reference, or as it is after timeout seconds: a paint after
        the answer may come late on a busy machine, and two pictures alike before it would not show
        it."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.screenshot(window, path)
            if shot.size == reference.size and shot.data == reference.data or time.monotonic() > deadline:
                return shot
            time.sleep(0.1)

    def steady_screenshot(self, window, path):
        """The window once two pictures taken a moment apart agree: the last paint is done, as far as
        a new picture, with nothing to compare it with, can tell. None when it kept changing for 10 s."""
        previous = self.screenshot(window, path)
        for _ in range(50):
            time.sleep(0.2)
            current = self.screenshot(window, path)
            if current.data == previous.data:
                return current
            previous = current
        return None

    def pointer_image(self):
        """The pointer's picture as the X server shows it, as (width, height, hot spot, ARGB
        values), through the XFIXES extension: no command-line tool reads it."""
        xlib = ctypes.CDLL("libX11.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                ctypes.POINTER(ctypes.c_int)]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        connection = xlib.XOpenDisplay(self.display.encode())
        if not connection:
            raise RuntimeError(f"cannot open the X display {self.display}")
        try:
            base, error = ctypes.c_int(), ctypes.c_int()
            if not xfixes.XFixesQueryExtension(connection, ctypes.byref(base), ctypes.byref(error)):
                raise RuntimeError(f"the X display {self.display} has no XFIXES extension")
            image = xfixes.XFixesGetCursorImage(connection)
            if not image:
                raise RuntimeError("XFixesGetCursorImage gave no picture")
            try:
                cursor = image.contents
                pixels = tuple(cursor.pixels[i] & 0xFFFFFFFF for i in range(cursor.width * cursor.height))
                return cursor.width, cursor.height, (cursor.xhot, cursor.yhot), pixels
            finally:
                xlib.XFree(image)
        finally:
            xlib.XCloseDisplay(connection)

    def window_icons(self, window):
        """The pictures in the window's _NET_WM_ICON, by size, as RGB images."""
        result = self.run("xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON")
        values = [int(v) for v in re.findall(r"\d+", result.stdout.partition("=")[2])]
        icons = {}
        while len(values) >= 2:
            width, height = values[0], values[1]
            pixels = values[2:2 + width * height]
            if width == 0 or height == 0 or len(pixels) != width * height:
                break
            data = bytearray()
            for argb in pixels:
                data += bytes(((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF))
            icons[(width, height)] = RgbImage(width, height, data)
            values = values[2 + width * height:]
        return icons
