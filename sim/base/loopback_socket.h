// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "unique_fd.h"

#include <cstdint>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#endif

namespace sim {

// 127.0.0.1:port. Everything here, the simulator and its tests alike, talks to that address only.
[[nodiscard]] sockaddr_in loopbackAddress(std::uint16_t port);

// The local port an IPv4 socket is bound to; 0 when that cannot be told or it is no IPv4 socket.
[[nodiscard]] std::uint16_t boundPort(int socket);

// Whether accept() on the socket waits for a connection or returns at once when none is queued.
enum class AcceptMode { blocking, nonBlocking };

struct SocketOptions {
    AcceptMode mode = AcceptMode::blocking;
    // Lets a restart take the port while old connections linger; off, the port is held as an
    // unrelated program would hold it. Never SO_REUSEPORT, so nobody can share a port that is taken.
    bool reuseAddress = true;
    // Accepted connections inherit it: answers go out without waiting for more to send.
    bool noDelay = false;
};

// A TCP socket on 127.0.0.1, or, when socket is not valid, the errno of the call that failed (on
// Windows its WSAGetLastError()).
struct LoopbackSocket {
    UniqueFd socket;
    std::uint16_t port = 0; // the port actually bound: the chosen one when 0 was asked for
    int error = 0;
};

// Bound to 127.0.0.1:port but not listening: connections to it are refused.
[[nodiscard]] LoopbackSocket bindToLoopback(std::uint16_t port, SocketOptions options = {});

#ifdef _WIN32
// Winsock serves a process only after WSAStartup: the first call starts it for the process's life;
// false when it cannot be had.
bool useSockets();
#endif

// Listening on 127.0.0.1:port. Made here rather than inside an HTTP library so that a failure keeps the
// system's reason.
[[nodiscard]] LoopbackSocket listenOnLoopback(std::uint16_t port, SocketOptions options = {});

} // namespace sim
