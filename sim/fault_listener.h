#pragma once

#include "options.h"
#include "unique_fd.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// A bare TCP listener on 127.0.0.1 for the faults an HTTP server cannot produce: connections that are
// accepted and then never read or answered (hang), or closed at once unread (close).
class FaultListener {
public:
    FaultListener(ConnectionFault fault, std::chrono::milliseconds hangTime);

    // The port actually bound, nullopt (with the reason on stderr) when the socket cannot be set up.
    [[nodiscard]] std::optional<std::uint16_t> bind(std::uint16_t port);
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
