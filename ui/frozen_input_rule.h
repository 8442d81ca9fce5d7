// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ui {

// Tells the input a user made while an exchange held the window frozen from the input made after it.
// It goes by the time stamp the window system puts on every input event: milliseconds on its own
// 32-bit clock, which wraps about every 49 days. A reading of that clock together with the moment it
// was taken, normally the latest input event that reached the window and its arrival, places the
// window system's clock on ours; the end of the exchange, measured on ours, is carried over through it.
class FrozenInputRule {
public:
    using Clock = std::chrono::steady_clock;

    // The window system's clock read `stamp` at `now`: an input event so stamped has just arrived,
    // or the display server was asked for its time.
    void noteWindowSystemTime(std::uint32_t stamp, Clock::time_point now);
    // The exchange is over at `now`.
    void freezeEnded(Clock::time_point now);
    // True when an event stamped `stamp`, arriving at `now`, was made before the latest freeze ended.
    [[nodiscard]] bool madeDuringFreeze(std::uint32_t stamp, Clock::time_point now) const;

private:
    struct Reading {
        std::uint32_t stamp;
        Clock::time_point at;
    };

    // The latest reading, or nothing when none is recent enough to place the end of an exchange by.
    [[nodiscard]] std::optional<Reading> reference(Clock::time_point now) const;

    std::optional<Reading> latest_;
    std::optional<Clock::time_point> endedAt_;
    std::optional<std::uint32_t> endStamp_; // the end on the window system's clock, when it could be placed
};

} // namespace ui
