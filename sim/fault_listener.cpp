// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "fault_listener.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// How often run() looks at the stop flag while nothing happens.
constexpr std::chrono::milliseconds pollInterval{50};

// The socket closes with its entry, so erasing one from the list, or returning from run(), ends
// that connection.
struct HeldConnection {
    UniqueFd socket;
    Clock::time_point releaseAt;
};

// Reads errno, so it must come straight after the call that failed.
void reportError(const char* what) {
    std::fprintf(stderr, "relay-module-sim: %s: %s\n", what, std::strerror(errno));
}

} // namespace

FaultListener::FaultListener(ConnectionFault fault, std::chrono::milliseconds hangTime)
    : fault_(fault)
    , hangTime_(hangTime) {}

bool FaultListener::run() {
    std::vector<HeldConnection> held;
    while (!stopRequested_) {
        const auto now = Clock::now();
        std::erase_if(held, [now](const HeldConnection& c) { return c.releaseAt <= now; });

        auto wait = pollInterval;
        for (const HeldConnection& c : held) {
            // Rounded up: with 0.4 ms left, rounding down would give 0 and poll would spin until
            // the release time. Entries already due are gone, so wait stays between 1 and 50 ms.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(c.releaseAt - now));
        }
        pollfd watched{listener_.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(wait.count()));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            reportError("poll");
            return false;
        }
        if (ready == 0) {
            continue;
        }
        // Take every waiting connection; the listening socket is non-blocking.
        while (true) {
            UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection.valid()) {
                // EAGAIN means the queue is empty. Any error ends only this batch, not run(): poll
                // reports whatever is still queued.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
                    reportError("accept");
                }
                break;
            }
            if (fault_ == ConnectionFault::hang) {
                // Takes a fresh time, because now dates from before poll, which may have waited up
                // to 50 ms.
                held.push_back(HeldConnection{std::move(connection), Clock::now() + hangTime_});
            }
            // In close mode the connection goes out of scope here, unread.
        }
    }
    return true;
}

} // namespace sim
