#pragma once

#include <cstdint>
#include <optional>

// What the program asks of the display server directly, past Qt's event loop. On platforms other than
// X11 there is nothing to ask, and these do nothing.
namespace ui::display_server {

// Sends the requests Qt has buffered for the X server now, instead of when its event loop next runs.
void flush();

// The X server's clock, in the milliseconds its input events are stamped with; nullopt when there is
// no X server to ask or it lacks the SYNC extension, which keeps that clock as a counter.
[[nodiscard]] std::optional<std::uint32_t> currentTime();

} // namespace ui::display_server
