// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "base/loopback_socket.h"
#include "base/unique_fd.h"
#include "options.h"

#include <atomic>
#include <chrono>

namespace sim {

// A bare TCP listener on 127.0.0.1 for the faults an HTTP server cannot produce: connections that are
// accepted and then never read or answered (hang), or closed at once unread (close).
class FaultListener {
public:
    FaultListener(ConnectionFault fault, std::chrono::milliseconds hangTime);

    // run() takes every queued connection in one go, so it needs a socket that never waits in accept().
    static constexpr AcceptMode acceptMode = AcceptMode::nonBlocking;

    // The socket to accept on, from listenOnLoopback with acceptMode.
    void adopt(UniqueFd listening) { listener_ = std::move(listening); }
    // Accepts until stop(); false when the listening socket fails.
    bool run();
    // Safe from any thread; run() notices within one poll interval.
    void stop() { stopRequested_ = true; }

private:
    ConnectionFault fault_;
    std::chrono::milliseconds hangTime_;
    UniqueFd listener_;
    std::atomic<bool> stopRequested_{false};
};

} // namespace sim
