// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sim {

// A one-way "stop now" flag that waiting threads can sleep on, so delays end as soon as the program stops.
class StopSignal {
public:
    void request() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    [[nodiscard]] bool requested() const {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }

    // Sleeps for the duration or until stop is requested; true when stop was requested.
    bool waitFor(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, duration, [this] { return stopped_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

} // namespace sim
