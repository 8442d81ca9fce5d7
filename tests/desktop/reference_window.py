# SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
# SPDX-License-Identifier: MIT

"""What the panel's window should look like, drawn by render-window (render_window.cpp): a window of
the panel's own class on the same X server with the same fonts, never shown, given a state document
and a status line. Also the window that shows Qt's plain arrow pointer on this server."""

import os
import json
import subprocess

from processes import Process, sanitizer_env
from rgb_image import RgbImage

RENDER_WINDOW = os.environ["QUORVANE_RENDER_WINDOW"]
ARROW_TITLE = "render-window arrow"


def _env(workspace, display):
    return {**workspace.base_env(), **sanitizer_env(), "DISPLAY": display, "QT_QPA_PLATFORM": "xcb"}


class Reference:
    """The expected window's pixels (image) and its relay boxes as it laid them out (relays, relay 1
    first: caption, checked, and indicator, the check mark square's (x, y, width, height) in window
    pixels)."""

    def __init__(self, workspace, display, name, status="", document=None):
        path = workspace.artifact(name)
        argv = [RENDER_WINDOW, "--status", status, path]
        if document is not None:
            document_path = workspace.file(name + ".xml")
            with open(document_path, "w", encoding="utf-8") as file:
                file.write(document)
            argv[1:1] = ["--document", document_path]
        done = subprocess.run(argv, env=_env(workspace, display), capture_output=True, text=True,
                              timeout=60)
        if done.returncode != 0:
            raise RuntimeError(f"render-window failed ({done.returncode}): {done.stderr}")
        self.relays = json.loads(done.stdout)["relays"]
        self.image = RgbImage.load(path)

    def caption(self, relay):
        return self.relays[relay - 1]["caption"]

    def checked(self, relay):
        return self.relays[relay - 1]["checked"]


class ArrowWindow(Process):
    """A small window titled ARROW_TITLE whose pointer is Qt's plain arrow from its creation, so that
    there is nothing to catch up with; until the context is left."""

    def __init__(self, workspace, display):
        super().__init__([RENDER_WINDOW, "--arrow"], _env(workspace, display),
                         workspace.file("arrow-window.log"))
