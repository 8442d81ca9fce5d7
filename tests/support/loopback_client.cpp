// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "loopback_client.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace support {

UniqueFd connectToLoopback(std::uint16_t port, const ConnectOptions& options) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        return {};
    }
    if (options.timeout.count() > 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.timeout);
        const timeval limit{static_cast<time_t>(seconds.count()),
                            static_cast<suseconds_t>((options.timeout - seconds).count() * 1000)};
        if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
            ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
            return {};
        }
    }
    if (options.receiveBufferBytes > 0 &&
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &options.receiveBufferBytes,
                     sizeof options.receiveBufferBytes) != 0) {
        return {};
    }
    const sockaddr_in address = sim::loopbackAddress(port);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return socket;
}

} // namespace support
