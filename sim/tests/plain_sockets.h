// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

// A loopback connection that a test drives itself, to see the simulator from outside: one whose own
// address and port the test knows.

#include "loopback_client.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>

namespace simtest {

// A TCP connection to 127.0.0.1:port; every send and receive gives up after the time-out.
class PlainConnection {
public:
    PlainConnection(std::uint16_t port, std::chrono::milliseconds timeout)
        : socket_(support::connectToLoopback(port, support::ConnectOptions{timeout, 0}))
        , timeout_(timeout) {}

    [[nodiscard]] bool connected() const { return socket_.valid(); }
    // The port the system gave this end: the one the simulator sees as the client's.
    [[nodiscard]] std::uint16_t localPort() const { return sim::boundPort(socket_.get()); }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // One HTTP answer, its head and then as many bytes as its Content-Length gives; empty when it does
    // not come whole within the time-out. Leaves the connection ready for the next request.
    std::string readAnswer() {
        const QDeadlineTimer deadline(timeout_);
        std::size_t headEnd = std::string::npos;
        while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
            if (deadline.hasExpired() || pending_.size() > maxHead || !receiveMore()) {
                return {};
            }
        }
        const std::size_t bodyStart = headEnd + 4;
        const auto length = contentLength(std::string_view(pending_).substr(0, headEnd));
        if (!length) {
            return {};
        }
        while (pending_.size() < bodyStart + *length) {
            if (deadline.hasExpired() || !receiveMore()) {
                return {};
            }
        }
        std::string answer = pending_.substr(0, bodyStart + *length);
        pending_.erase(0, answer.size());
        return answer;
    }

    // How the peer ended the connection, read until then; Data when it sent something first.
    enum class End { Orderly, Reset, TimedOut, Data };
    End waitForEnd() {
        std::array<char, 4096> buffer{};
        const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
        if (got > 0) {
            return End::Data;
        }
        if (got == 0) {
            return End::Orderly;
        }
        return errno == ECONNRESET ? End::Reset : End::TimedOut;
    }

private:
    static constexpr std::size_t maxHead = std::size_t{64} * 1024;

    // False when the peer has closed or the receive timed out.
    bool receiveMore() {
        std::array<char, 4096> buffer{};
        const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            return false;
        }
        pending_.append(buffer.data(), static_cast<std::size_t>(got));
        return true;
    }

    static std::optional<std::size_t> contentLength(std::string_view head) {
        const QByteArray lower = QByteArray(head.data(), static_cast<qsizetype>(head.size())).toLower();
        const QByteArray key = "\r\ncontent-length:";
        const qsizetype at = lower.indexOf(key);
        if (at < 0) {
            return std::nullopt;
        }
        const qsizetype valueStart = at + key.size();
        const qsizetype lineEnd = lower.indexOf("\r\n", valueStart);
        bool ok = false;
        const qulonglong value =
            lower.mid(valueStart, lineEnd < 0 ? -1 : lineEnd - valueStart).trimmed().toULongLong(&ok);
        return ok ? std::optional<std::size_t>(value) : std::nullopt;
    }

    sim::UniqueFd socket_;
    std::chrono::milliseconds timeout_;
    std::string pending_; // received but not yet handed out
};

// A request head long enough that a byte at a time it takes minutes: the request line, then one header
// line of padding, without the blank line that would end the head.
inline std::string endlessHead(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(2000, 'x');
}

// Sends a request head over a connection one byte every interval on a thread of its own, as a slow or
// hostile client does, until the head is sent, the connection fails or the object goes.
class TricklingClient {
public:
    TricklingClient(PlainConnection connection, std::string head, std::chrono::milliseconds interval)
        : connection_(std::move(connection))
        , head_(std::move(head))
        , thread_([this, interval](const std::stop_token& stop) { trickle(stop, interval); }) {}

    // Bytes of the head sent so far.
    [[nodiscard]] std::size_t sent() const { return sent_; }

private:
    void trickle(const std::stop_token& stop, std::chrono::milliseconds interval) {
        std::mutex mutex;
        std::condition_variable_any paced;
        std::unique_lock lock(mutex);
        for (std::size_t i = 0; i < head_.size() && !stop.stop_requested(); ++i) {
            if (!connection_.send(std::string_view(head_).substr(i, 1))) {
                return;
            }
            ++sent_;
            // Nothing notifies it: the wait ends after the interval, or at once when the object goes.
            paced.wait_for(lock, stop, interval, [] { return false; });
        }
    }

    PlainConnection connection_;
    std::string head_;
    std::atomic<std::size_t> sent_{0};
    std::jthread thread_; // last, so that it stops and is joined before the rest goes
};

} // namespace simtest
