// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "loopback_client.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace support {

#ifdef _WIN32
UniqueFd connectToLoopback(std::uint16_t port, const ConnectOptions& options) {
    if (!sim::useSockets()) {
        return {};
    }
    // Winsock handles are narrowed to int to fit UniqueFd and widened again for each call;
    // INVALID_SOCKET becomes -1.
    UniqueFd socket(static_cast<int>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
    if (!socket.valid()) {
        return {};
    }
    const auto handle = static_cast<SOCKET>(socket.get());
    // Winsock takes its limits in milliseconds.
    const auto limit = static_cast<DWORD>(options.timeout.count());
    // A timeout of zero skips both calls and leaves the socket's default, which is to wait without
    // limit.
    if (options.timeout.count() > 0 &&
        (::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit) !=
             0 ||
         ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit) !=
             0)) {
        return {};
    }
    // The buffer size has to be set before connect(), because the TCP window scale is settled in
    // the handshake.
    if (options.receiveBufferBytes > 0 &&
        ::setsockopt(handle, SOL_SOCKET, SO_RCVBUF,
                     reinterpret_cast<const char*>(&options.receiveBufferBytes),
                     sizeof options.receiveBufferBytes) != 0) {
        return {};
    }
    const sockaddr_in address = sim::loopbackAddress(port);
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return socket;
}
#else
UniqueFd connectToLoopback(std::uint16_t port, const ConnectOptions& options) {
    // SOCK_CLOEXEC keeps a program started by the test from inheriting the connection.
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        return {};
    }
    if (options.timeout.count() > 0) {
        // timeval wants whole seconds and a remainder below one million microseconds: 1500 ms
        // becomes 1 s and 500 * 1000 = 500000 us.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.timeout);
        const timeval limit{static_cast<time_t>(seconds.count()),
                            static_cast<suseconds_t>((options.timeout - seconds).count() * 1000)};
        // Set before connecting because on Linux the send limit also bounds a blocking connect().
        if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
            ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
            return {};
        }
    }
    // As on Windows, this must precede connect() to shape the window offered in the handshake.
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
#endif

namespace {

// Enough to fill an accept queue that a backlog of 0 leaves room for one or two connections in.
constexpr int fillerCount = 4;
// An upper bound only: the wait ends as soon as the first filler reaches the accept queue.
constexpr int queuedTimeoutMs = 5000;

#ifdef _WIN32
// Non-blocking: its connection completes into the accept queue or keeps trying; either way it holds a place.
UniqueFd fillerConnection(const sockaddr_in& address) {
    UniqueFd filler(static_cast<int>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
    u_long nonBlocking = 1;
    // Winsock's socket() takes no non-blocking flag, so the mode is switched on here, before
    // connect() could block.
    if (!filler.valid() || ::ioctlsocket(static_cast<SOCKET>(filler.get()), FIONBIO, &nonBlocking) != 0) {
        return {};
    }
    (void)::connect(static_cast<SOCKET>(filler.get()), reinterpret_cast<const sockaddr*>(&address),
                    sizeof address);
    // Returned whatever connect() said, since a non-blocking attempt normally reports that it is
    // still in progress.
    return filler;
}

bool listensWithNoBacklog(int socket) {
    return ::listen(static_cast<SOCKET>(socket), 0) == 0;
}

// The listener reads as readable once a connection waits in its accept queue.
bool connectionQueued(int socket) {
    WSAPOLLFD queued{static_cast<SOCKET>(socket), POLLRDNORM, 0};
    return ::WSAPoll(&queued, 1, queuedTimeoutMs) == 1;
}
#else
UniqueFd fillerConnection(const sockaddr_in& address) {
    UniqueFd filler(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // The result of connect() is dropped because EINPROGRESS is the usual answer; only a failed
    // socket() gives an invalid filler.
    if (filler.valid()) {
        (void)::connect(filler.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    return filler;
}

bool listensWithNoBacklog(int socket) {
    return ::listen(socket, 0) == 0;
}

bool connectionQueued(int socket) {
    // poll() returns 1 when the listener has an event, 0 on a timeout and -1 on failure, so the
    // comparison turns the last two into false.
    pollfd queued{socket, POLLIN, 0};
    return ::poll(&queued, 1, queuedTimeoutMs) == 1;
}
#endif

} // namespace

// port_ stays 0 through each early return and is set only as the last step, so a nonzero port()
// means the whole setup succeeded.
UnansweredPort::UnansweredPort()
    : listener_(sim::bindToLoopback(0)) {
    if (!listener_.socket.valid() || !listensWithNoBacklog(listener_.socket.get())) {
        return;
    }
    // The listener was bound to port 0, so the fillers need the port the system picked, and they
    // can connect only once it listens.
    const sockaddr_in address = sim::loopbackAddress(listener_.port);
    for (int i = 0; i < fillerCount; ++i) {
        UniqueFd filler = fillerConnection(address);
        if (!filler.valid()) {
            return;
        }
        // Kept as a member because a filler has to stay open for as long as the port should go
        // unanswered.
        fillers_.push_back(std::move(filler));
    }
    // With a backlog of 0, one waiting connection fills the queue.
    if (connectionQueued(listener_.socket.get())) {
        port_ = listener_.port;
    }
}

} // namespace support
