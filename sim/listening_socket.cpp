// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "listening_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace sim {
namespace {

ListeningSocket failed() {
    return ListeningSocket{UniqueFd(), 0, errno};
}

} // namespace

ListeningSocket listenOnLoopback(std::uint16_t port, AcceptMode mode) {
    const int flags = SOCK_STREAM | SOCK_CLOEXEC | (mode == AcceptMode::nonBlocking ? SOCK_NONBLOCK : 0);
    UniqueFd socket(::socket(AF_INET, flags, 0));
    if (!socket.valid()) {
        return failed();
    }
    // SO_REUSEADDR lets a restart take the port while old connections linger; no SO_REUSEPORT, so a
    // second simulator cannot share a port that is taken.
    const int yes = 1;
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) {
        return failed();
    }
    // Accepted connections inherit it: answers go out without waiting for more to send.
    if (::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes) != 0) {
        return failed();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return failed();
    }
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        return failed();
    }
    socklen_t length = sizeof address;
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return failed();
    }
    return ListeningSocket{std::move(socket), ntohs(address.sin_port), 0};
}

} // namespace sim
