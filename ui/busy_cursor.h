// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "display_server.h"

namespace ui {

// Shows the busy pointer over all of the program's windows for as long as it lives. The display server
// draws the pointer itself, so the busy shape shows even while the window cannot repaint, provided the
// change has reached the server: both changes are sent at once rather than left in the connection's
// buffer for an event loop that does not run during a blocking exchange.
class BusyCursor {
public:
    explicit BusyCursor(const DisplayServer& display);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    const DisplayServer& display_;
};

} // namespace ui
