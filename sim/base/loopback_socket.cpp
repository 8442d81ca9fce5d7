// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "loopback_socket.h"

#include <cerrno>
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace sim {
namespace {

// What the socket calls take: Winsock's SOCKET handle, which UniqueFd keeps in an int.
#ifdef _WIN32
SOCKET handleOf(int socket) {
    return static_cast<SOCKET>(socket);
}
#else
int handleOf(int socket) {
    return socket;
}
#endif

LoopbackSocket failed() {
#ifdef _WIN32
    return LoopbackSocket{UniqueFd(), 0, ::WSAGetLastError()};
#else
    return LoopbackSocket{UniqueFd(), 0, errno};
#endif
}

#ifdef _WIN32
// Windows lets a socket bind a port that old connections linger on without asking, and its
// SO_REUSEADDR would let one take a port that another holds: holding it is SO_EXCLUSIVEADDRUSE.
bool applyOptions(int socket, const SocketOptions& options) {
    const BOOL yes = TRUE;
    u_long nonBlocking = options.mode == AcceptMode::nonBlocking ? 1 : 0;
    const SOCKET handle = handleOf(socket);
    return (options.reuseAddress || ::setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                                 reinterpret_cast<const char*>(&yes), sizeof yes) == 0) &&
           (!options.noDelay || ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY,
                                             reinterpret_cast<const char*>(&yes), sizeof yes) == 0) &&
           ::ioctlsocket(handle, FIONBIO, &nonBlocking) == 0;
}
#endif

} // namespace

sockaddr_in loopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::uint16_t boundPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(handleOf(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

LoopbackSocket bindToLoopback(std::uint16_t port, SocketOptions options) {
#ifdef _WIN32
    if (!useSockets()) {
        return failed();
    }
    UniqueFd socket(static_cast<int>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
    if (!socket.valid() || !applyOptions(socket.get(), options)) {
        return failed();
    }
#else
    const int flags =
        SOCK_STREAM | SOCK_CLOEXEC | (options.mode == AcceptMode::nonBlocking ? SOCK_NONBLOCK : 0);
    UniqueFd socket(::socket(AF_INET, flags, 0));
    if (!socket.valid()) {
        return failed();
    }
    const int yes = 1;
    if (options.reuseAddress && ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) {
        return failed();
    }
    if (options.noDelay && ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes) != 0) {
        return failed();
    }
#endif
    const sockaddr_in address = loopbackAddress(port);
    if (::bind(handleOf(socket.get()), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return failed();
    }
    const std::uint16_t bound = boundPort(socket.get());
    if (bound == 0) {
        return failed();
    }
    return LoopbackSocket{std::move(socket), bound, 0};
}

LoopbackSocket listenOnLoopback(std::uint16_t port, SocketOptions options) {
    LoopbackSocket bound = bindToLoopback(port, options);
    if (bound.socket.valid() && ::listen(handleOf(bound.socket.get()), SOMAXCONN) != 0) {
        return failed();
    }
    return bound;
}

#ifdef _WIN32
bool useSockets() {
    // Started once, by whichever thread comes first; never cleaned up, as the process ends with it.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#endif

} // namespace sim
