// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/loopback_socket.h"

#include <chrono>
#include <cstdint>

namespace support {

using sim::UniqueFd;

struct ConnectOptions {
    // Every send and receive on the connection gives up after this; zero: they wait as long as it takes.
    std::chrono::milliseconds timeout{0};
    // SO_RCVBUF before connecting, so that a peer's sends fill it soon; zero: the system's.
    int receiveBufferBytes = 0;
};

// A TCP connection to 127.0.0.1:port, made as a client does; not valid() when it cannot be made.
[[nodiscard]] UniqueFd connectToLoopback(std::uint16_t port, const ConnectOptions& options = {});

// A port on 127.0.0.1 that nothing listens on: one the system has just handed out and taken back. 0
// when none could be had.
[[nodiscard]] std::uint16_t closedLoopbackPort();

} // namespace support
