// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "loopback_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace sim {
namespace {

LoopbackSocket failed() {
    return LoopbackSocket{UniqueFd(), 0, errno};
}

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
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

LoopbackSocket bindToLoopback(std::uint16_t port, SocketOptions options) {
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
    const sockaddr_in address = loopbackAddress(port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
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
    if (bound.socket.valid() && ::listen(bound.socket.get(), SOMAXCONN) != 0) {
        return failed();
    }
    return bound;
}

} // namespace sim
