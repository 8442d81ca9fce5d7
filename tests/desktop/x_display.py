# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""Looks at and drives windows on an X display with the X command-line tools, and asks the X server
itself, over a connection of this process's own, what it shows right now (XServerView)."""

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

    def key(self, name):
        """Presses and releases a key, such as "Return", in the window under the pointer."""
        self._xdotool("key", name)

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


class _XImage(ctypes.Structure):
    # Xlib's XImage up to its functions, of which destroy_image (XDestroyImage) is the second.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XServerView:
    """What the X server shows, asked through Xlib and its XFIXES extension: the pointer's image as it
    is drawn now, and a window's pixels. The server answers while the panel is blocked and draws the
    pointer itself, so both can be looked at during an exchange; python3-xlib has no XFIXES cursor
    image. A request about a window that is gone gives None, not the end of the test process that
    Xlib's default error handler would bring."""

    def __init__(self, display):
        self._x11 = ctypes.CDLL("libX11.so.6")
        self._xfixes = ctypes.CDLL("libXfixes.so.3")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self._x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self._x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        self._x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
        self._xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        self._errors = 0
        self._on_error = _ERROR_HANDLER(self._note_error)  # kept: Xlib holds only the pointer
        self._x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        self._x11.XSetErrorHandler.restype = ctypes.c_void_p
        self._x11.XSetErrorHandler(self._on_error)
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open X display {display}")
        base, error = ctypes.c_int(), ctypes.c_int()
        if not self._xfixes.XFixesQueryExtension(self._display, ctypes.byref(base), ctypes.byref(error)):
            self.close()
            raise RuntimeError(f"X display {display} has no XFIXES extension")

    def _note_error(self, _display, _event):
        self._errors += 1
        return 0

    def _failed(self):
        """Whether the server refused anything asked since the last look, once it has answered all."""
        self._x11.XSync(self._display, 0)
        failed, self._errors = self._errors != 0, 0
        return failed

    def pointer(self):
        """(width, height, hot spot x, hot spot y, ARGB words) of the pointer wherever it is, or None."""
        cursor = self._xfixes.XFixesGetCursorImage(self._display)
        if not cursor:
            return None
        try:
            image = cursor.contents
            # One pixel per unsigned long, ARGB in its low 32 bits.
            words = tuple(image.pixels[i] & 0xFFFFFFFF for i in range(image.width * image.height))
            return image.width, image.height, image.xhot, image.yhot, words
        finally:
            self._x11.XFree(cursor)

    def window_image(self, window):
        """The window's pixels as on the screen, or None when the server cannot give them; window as
        xdotool prints it."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        self._x11.XGetGeometry(self._display, int(window), *(ctypes.byref(v) for v in (
            root, x, y, width, height, border, depth)))
        if self._failed():
            return None
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self._x11.XGetImage(self._display, int(window), 0, 0, width, height, all_planes, z_pixmap)
        if self._failed() or not image:
            return None
        try:
            shown = image.contents
            # 24-bit colour in 32-bit pixels, least significant byte first: B, G, R, unused.
            if shown.bits_per_pixel != 32 or shown.byte_order != 0 or shown.red_mask != 0xFF0000:
                raise RuntimeError(f"unexpected X image: {shown.bits_per_pixel} bits per pixel, "
                                   f"byte order {shown.byte_order}, red mask {shown.red_mask:#x}")
            raw = ctypes.string_at(shown.data, shown.bytes_per_line * shown.height)
            rgb = bytearray(shown.width * shown.height * 3)
            for row in range(shown.height):
                pixels = raw[row * shown.bytes_per_line:row * shown.bytes_per_line + shown.width * 4]
                start = row * shown.width * 3
                line = bytearray(shown.width * 3)
                line[0::3], line[1::3], line[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
                rgb[start:start + shown.width * 3] = line
            return RgbImage(shown.width, shown.height, rgb)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
