// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "client_probes.h"
#include "device/http_client.h"

#include <QString>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Counts the HTTP client handles a window creates: one per request it sends.
using HandleCounter = CountingObserver;

// A client with short time-outs that reports to the counter.
inline device::HttpClient countingClient(HandleCounter& counter) {
    using std::chrono::milliseconds;
    return device::HttpClient(
        device::HttpLimits{milliseconds(2000), milliseconds(4000), std::size_t{1024} * 1024}, &counter);
}

class SocketHandle {
public:
    SocketHandle()
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~SocketHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

// A port on 127.0.0.1 that nothing listens on: one the system has just handed out and taken back.
// Empty when no socket could be had.
inline QString closedPort() {
    QString port;
    {
        const SocketHandle socket;
        if (socket.fd() < 0) {
            return {};
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = QString::number(ntohs(address.sin_port));
        }
    } // closed here: from now on nothing listens on the port
    return port;
}
