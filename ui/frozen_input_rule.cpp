// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "frozen_input_rule.h"

namespace ui {

namespace {

using std::chrono::milliseconds;

// The two clocks tick at the same rate when the display runs on this machine, and may drift apart by
// a few milliseconds a minute when it runs on another: an older reading is not trusted.
constexpr auto referenceLifetime = std::chrono::seconds(60);

// Without a reading (no recent input, and a display server that cannot be asked for its time) the end
// cannot be placed on the window system's clock. Input made during the freeze waits in Qt's queue and
// reaches the window in one burst as soon as the exchange returns, so what arrives this soon after the
// end is taken for that burst. This may swallow a click made just after the end, which is better than
// replaying one made during it.
constexpr auto drainTime = milliseconds(100);

// Stamps are compared by their difference on the wrapping clock, which is meaningful while they lie
// less than 2^31 ms (24 days) apart; input queued during a freeze has long been delivered by then.
constexpr auto endLifetime = std::chrono::hours(24);

} // namespace

void FrozenInputRule::noteWindowSystemTime(std::uint32_t stamp, Clock::time_point now) {
    latest_ = Reading{stamp, now};
}

std::optional<FrozenInputRule::Reading> FrozenInputRule::reference(Clock::time_point now) const {
    if (latest_ && now - latest_->at <= referenceLifetime) {
        return latest_;
    }
    return std::nullopt;
}

void FrozenInputRule::freezeEnded(Clock::time_point now) {
    endedAt_ = now;
    endStamp_.reset();
    if (const std::optional<Reading> reading = reference(now)) {
        // An event arrives a little after it was stamped, so the end placed through it lies that
        // little early: the error leans towards delivering input, never towards discarding input
        // made after the end.
        const auto sinceReading = std::chrono::duration_cast<milliseconds>(now - reading->at).count();
        endStamp_ = reading->stamp + static_cast<std::uint32_t>(sinceReading);
    }
}

bool FrozenInputRule::madeDuringFreeze(std::uint32_t stamp, Clock::time_point now) const {
    if (!endedAt_ || now - *endedAt_ > endLifetime) {
        return false;
    }
    if (!endStamp_) {
        return now - *endedAt_ < drainTime;
    }
    // Modulo 2^32: negative when the stamp lies before the end, also across the wrap.
    return static_cast<std::int32_t>(stamp - *endStamp_) < 0;
}

} // namespace ui
