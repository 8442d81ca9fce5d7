// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "unique_fd.h"

#include <cstdint>

namespace sim {

// Whether accept() on the socket waits for a connection or returns at once when none is queued.
enum class AcceptMode { blocking, nonBlocking };

// A TCP socket listening on 127.0.0.1, or, when socket is not valid, the errno of the call that failed.
struct ListeningSocket {
    UniqueFd socket;
    std::uint16_t port = 0; // the port actually bound: the chosen one when 0 was asked for
    int error = 0;
};

// Made here rather than inside the HTTP library so that a failure keeps the system's reason.
[[nodiscard]] ListeningSocket listenOnLoopback(std::uint16_t port, AcceptMode mode);

} // namespace sim
