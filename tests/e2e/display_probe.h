// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

struct _XDisplay;

// What the X server itself shows, asked over a connection of this process's own: the pointer as it is
// drawn now, and a window's pixels. The server answers while the panel is blocked, and draws the
// pointer itself, so both can be looked at during an exchange.
class DisplayProbe {
public:
    struct Pointer {
        QImage image;
        QPoint hotSpot;
        bool operator==(const Pointer&) const = default;
    };

    // display: ":N". isOpen() tells whether the server and its XFIXES extension could be reached.
    explicit DisplayProbe(const QString& display);
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    [[nodiscard]] bool isOpen() const { return display_ != nullptr; }
    // The pointer's image wherever it is, nullopt when the server does not say.
    [[nodiscard]] std::optional<Pointer> pointer() const;
    // The window's pixels as on the screen; windowId as xdotool prints it.
    [[nodiscard]] std::optional<QImage> windowImage(const QString& windowId) const;

private:
    struct Closer {
        void operator()(_XDisplay* display) const;
    };
    std::unique_ptr<_XDisplay, Closer> display_;
};
