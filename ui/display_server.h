// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace ui {

// Qt's own connection to the X server, for what the program asks of it past Qt's event loop. On
// platforms other than X11 there is none, and these do nothing; on Windows the thread's message
// queue stands in for it where input is concerned, and Wine's connection where output is.
class DisplayServer {
public:
    // The connection of the running application, taken once: looking it up costs more than using it.
    DisplayServer();

    // Sends the requests Qt has buffered for the X server now, instead of when its event loop next runs;
    // on Windows, those Wine has buffered for it.
    void flush() const;

    // The X server's clock, in the milliseconds its input events are stamped with; nullopt when there
    // is no X server to ask or it lacks the SYNC extension, which keeps that clock as a counter.
    [[nodiscard]] std::optional<std::uint32_t> currentTime();

    // Drops the mouse and key input waiting in this thread's Windows message queue. Qt stamps
    // Windows input as it takes it from the queue, not with the time it was made, so what still
    // waits there when an exchange ends is what was made during it. Does nothing elsewhere.
    void discardQueuedInput() const;

private:
    xcb_connection_t* connection_ = nullptr;
    // The SYNC counter that holds the clock, found on first use.
    std::optional<std::uint32_t> serverTimeCounter_;
    bool counterSought_ = false;
};

} // namespace ui
