// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "loopback_server.h"

#include "sim/base/loopback_socket.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>

namespace bench {
namespace {

constexpr std::size_t maxHeadBytes = std::size_t{16} * 1024;

// The socket on 127.0.0.1 with a port the kernel picks, or an exception.
sim::LoopbackSocket required(sim::LoopbackSocket socket, const char* what) {
    if (!socket.socket.valid()) {
        throw std::runtime_error(std::string(what) + " on 127.0.0.1: " + std::strerror(socket.error));
    }
    return socket;
}

// The target of "GET <target> HTTP/1.1"; empty when the request line is not of that form.
std::string_view requestTarget(std::string_view head) {
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const auto first = line.find(' ');
    const auto last = line.rfind(' ');
    if (first == std::string_view::npos || last <= first) {
        return {};
    }
    return line.substr(first + 1, last - first - 1);
}

} // namespace

LoopbackServer::LoopbackServer(Responder responder)
    : responder_(std::move(responder)) {
    sim::LoopbackSocket listening = required(sim::listenOnLoopback(0), "cannot listen");
    listener_ = std::move(listening.socket);
    port_ = listening.port;
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    // Wakes the blocked accept(); the thread then sees stopping_ and ends.
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
}

void LoopbackServer::serve() {
    while (!stopping_) {
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // shut down, or out of descriptors: either way no more answers
        }
        answer(connection.get());
    }
}

void LoopbackServer::answer(int connection) {
    // A client that stalls must not hold the benchmark up for long.
    const timeval timeout{2, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string head;
    std::array<char, 4096> buffer{};
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t received = ::recv(connection, buffer.data(), buffer.size(), 0);
        if (received <= 0 || head.size() + static_cast<std::size_t>(received) > maxHeadBytes) {
            return;
        }
        head.append(buffer.data(), static_cast<std::size_t>(received));
    }
    std::string_view reply = responder_(requestTarget(head));
    ++answered_; // before the answer leaves, so that a client that has it sees the count
    while (!reply.empty()) {
        const ssize_t sent = ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        reply.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string xmlAnswer(std::string_view body) {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: ";
    answer += std::to_string(body.size());
    answer += "\r\nConnection: close\r\n\r\n";
    answer += body;
    return answer;
}

ClosedPort::ClosedPort() {
    sim::LoopbackSocket bound = required(sim::bindToLoopback(0), "cannot bind");
    socket_ = std::move(bound.socket);
    port_ = bound.port;
}

} // namespace bench
