// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/loopback_socket.h"

#include <chrono>
#include <cstdint>
#include <vector>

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

// A port on 127.0.0.1 that refuses every connection for as long as this object lives. Its socket is
// bound without SO_REUSEADDR and never listens: nothing answers there, and no other socket can take
// the port meanwhile, not even a simulator that a test running beside this one starts on port 0. A
// port merely handed back to the system could be given to that simulator, and a request meant to be
// refused would land in another test's log. port() is 0 when no socket could be had.
class ClosedPort {
public:
    ClosedPort()
        : socket_(sim::bindToLoopback(0, sim::SocketOptions{.reuseAddress = false})) {}

    [[nodiscard]] std::uint16_t port() const { return socket_.port; }
    // Why there is no port: the errno of the call that failed.
    [[nodiscard]] int error() const { return socket_.error; }

private:
    sim::LoopbackSocket socket_;
};

// A port on 127.0.0.1 where a connection attempt gets no answer for as long as this object lives: its
// socket listens with a backlog of 0 and never accepts, and connections of its own fill the accept
// queue, so that the kernel drops a client's SYN and the client's connect() waits. port() is 0 when
// that could not be set up.
class UnansweredPort {
public:
    UnansweredPort();

    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    sim::LoopbackSocket listener_;
    std::vector<UniqueFd> fillers_;
    std::uint16_t port_ = 0;
};

} // namespace support
