// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "panel_process.h"
#include "window_layout.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <string_view>

// Where the end-to-end tests leave their screenshots and logs: their build directory.
[[nodiscard]] QString artifactPath(const QString& fileName);

// Relay N's caption before any Refresh, as the program's layout table gives it.
[[nodiscard]] QString placeholderCaption(int relay);

// The panel program on this process's X display (DISPLAY) and its window once that has appeared,
// with the window's points on the screen. The destructor ends the program by its PID and waits for it.
class PanelWindow {
public:
    PanelWindow();

    // Starts the program, waits up to 20 s for its one visible window with the panel's title and reads
    // where that window is. False, with errorString() set, when any of it fails.
    bool open();
    // SIGTERM, up to 5 s, then SIGKILL.
    void close();

    [[nodiscard]] const QString& windowId() const { return windowId_; }
    // The window's position on the screen and its size.
    [[nodiscard]] QRect geometry() const { return geometry_; }
    [[nodiscard]] QString errorString() const { return error_; }

    [[nodiscard]] QPoint onScreen(QPoint windowPoint) const { return geometry_.topLeft() + windowPoint; }
    [[nodiscard]] QPoint centreOf(std::string_view control) const {
        return onScreen(ui::windowPixelRect(control).center());
    }
    // Somewhere on the screen but off the window, so that no control is drawn hovered.
    [[nodiscard]] QPoint offWindow() const { return geometry_.bottomRight() + QPoint(20, 20); }

private:
    PanelProcess process_;
    QString windowId_;
    QRect geometry_;
    QString error_;
};
