// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// Real X input and window capture through xdotool and ImageMagick's import, on the display named by
// the DISPLAY variable of this process. Every tool run is bounded in time and killed when it overruns.
namespace xtools {

// The program's standard output when it exits with 0 within the time, nullopt otherwise.
[[nodiscard]] std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                            int timeoutMs = 10000);

// True when the program can be started at all.
[[nodiscard]] bool available(const QString& program);

// The visible top-level window of process pid titled exactly title; polls until timeoutMs.
[[nodiscard]] std::optional<QString> findWindow(qint64 pid, const QString& title, int timeoutMs);

// The window's position on the screen and its size.
[[nodiscard]] std::optional<QRect> windowGeometry(const QString& windowId);

// Moves the pointer to the screen point; with click, presses and releases the left button there.
[[nodiscard]] bool movePointer(QPoint screenPoint);
[[nodiscard]] bool click(QPoint screenPoint);

// Clicks into a text field, selects all of its text and types the replacement over it.
[[nodiscard]] bool replaceFieldText(QPoint screenPoint, const QString& text);

// The window's pixels as the X server holds them, also written to path.
[[nodiscard]] std::optional<QImage> captureWindow(const QString& windowId, const QString& path);

} // namespace xtools
