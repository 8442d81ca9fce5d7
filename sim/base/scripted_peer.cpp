// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "scripted_peer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds for one connection, so that a client that stalls cannot hold the peer up for long.
constexpr auto headTimeLimit = 3s;
constexpr auto sendTimeLimit = 5s;
// How long accepting rests when the process has no descriptor left for a connection, as httplib's own
// loop does: the waiting connections stay queued until a held one closes.
constexpr int outOfDescriptorsRestMs = 10;
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool outOfDescriptors() {
    return errno == EMFILE || errno == ENFILE;
}

// The target of "GET <target> HTTP/1.1"; empty when the request line is not of that form.
std::string_view requestTarget(std::string_view head) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const auto first = line.find(' ');
    const auto last = line.rfind(' ');
    if (first == std::string_view::npos || last <= first) {
        return {};
    }
    return line.substr(first + 1, last - first - 1);
}

} // namespace

ScriptPlayer::ScriptPlayer(Script script, ErrorReport report)
    : script_(std::move(script))
    , report_(std::move(report)) {
    std::array<int, 2> pipeEnds{-1, -1};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        this->report("pipe2");
        return;
    }
    stopRead_.reset(pipeEnds[0]);
    stopWrite_.reset(pipeEnds[1]);
}

void ScriptPlayer::report(const char* call) const {
    if (report_) {
        report_(call, errno);
    }
}

void ScriptPlayer::stop() {
    // The byte stays unread, so every later wait sees it at once.
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(stopWrite_.get(), &stop, 1);
}

std::vector<std::string> ScriptPlayer::requestHeads() const {
    const std::lock_guard lock(mutex_);
    return heads_;
}

std::vector<std::string> ScriptPlayer::requestLines() const {
    std::vector<std::string> lines;
    for (const std::string& head : requestHeads()) {
        lines.push_back(head.substr(0, head.find("\r\n")));
    }
    return lines;
}

int ScriptPlayer::connections() const {
    const std::lock_guard lock(mutex_);
    return connections_;
}

void ScriptPlayer::record(std::string head) {
    const std::lock_guard lock(mutex_);
    if (recordedBytes_ + head.size() <= maxRecordedBytes) {
        recordedBytes_ += head.size();
        heads_.push_back(std::move(head));
    }
}

ScriptPlayer::Wait ScriptPlayer::waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        std::array<pollfd, 2> watched{pollfd{stopRead_.get(), POLLIN, 0}, pollfd{fd, events, 0}};
        const int ready = ::poll(watched.data(), watched.size(), remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || watched[0].revents != 0) {
            return Wait::stopping;
        }
        if (watched[1].revents != 0) {
            return Wait::ready;
        }
        if (Clock::now() >= deadline) {
            return Wait::timedOut;
        }
    }
}

bool ScriptPlayer::run() {
    if (!ready()) {
        return false;
    }
    bool resting = false; // out of descriptors: the listener is not watched until the rest is over
    while (true) {
        const auto now = Clock::now();
        std::erase_if(held_, [now](const HeldConnection& c) { return c.releaseAt <= now; });
        // Only stop(), a connection, the next held connection's release time or the end of a rest
        // can need the loop: with nothing held it sleeps until one of the first two.
        int waitMs = resting ? outOfDescriptorsRestMs : -1;
        for (const HeldConnection& c : held_) {
            const int untilRelease = std::max(remainingMs(c.releaseAt), 1);
            waitMs = waitMs < 0 ? untilRelease : std::min(waitMs, untilRelease);
        }
        // poll passes over a negative descriptor.
        std::array<pollfd, 2> watched{pollfd{stopRead_.get(), POLLIN, 0},
                                      pollfd{resting ? -1 : listener_.get(), POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), waitMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            report("poll");
            return false;
        }
        if (watched[0].revents != 0) {
            held_.clear();
            return true;
        }
        if ((watched[1].revents & (POLLERR | POLLNVAL)) != 0) {
            errno = EBADF;
            report("poll");
            return false;
        }
        if (watched[1].revents == 0 && !resting) {
            continue;
        }
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection.valid()) {
            // Said once when the descriptors run out, not at every try until they come back.
            if (outOfDescriptors() ? !resting : !wouldBlock() && errno != EINTR && errno != ECONNABORTED) {
                report("accept");
            }
            resting = outOfDescriptors();
            continue;
        }
        resting = false;
        {
            const std::lock_guard lock(mutex_);
            ++connections_;
        }
        serve(std::move(connection));
    }
}

void ScriptPlayer::serve(UniqueFd connection) {
    std::string target;
    if (script_.readRequest) {
        std::string head;
        const bool complete = readHead(connection, head);
        target = requestTarget(head);
        record(std::move(head));
        if (!complete) {
            return;
        }
    }
    bool sent = false;
    for (const Step& step : script_.steps) {
        if (const auto* send = std::get_if<Send>(&step)) {
            sent = true;
            if (!sendAll(connection, send->bytes)) {
                return;
            }
        } else if (const auto* respond = std::get_if<Respond>(&step)) {
            sent = true;
            if (!sendAll(connection, respond->answer(target))) {
                return;
            }
        } else if (const auto* wait = std::get_if<Pause>(&step)) {
            if (!pause(connection, wait->time)) {
                return;
            }
        } else if (const auto* hold = std::get_if<Hold>(&step)) {
            held_.push_back(HeldConnection{std::move(connection), Clock::now() + hold->time});
            return;
        } else {
            // Linger with a zero time makes the close that follows send a reset.
            const linger abort{1, 0};
            ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
    }
    if (sent) {
        // The client gets all that was sent and the end before any reset the close may add for bytes
        // left unread.
        ::shutdown(connection.get(), SHUT_WR);
    }
}

template <typename Transfer>
ssize_t ScriptPlayer::whenReady(int fd, short events, Clock::time_point deadline, Transfer transfer) {
    while (true) {
        const ssize_t moved = transfer();
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && wouldBlock()) {
            if (waitFor(fd, events, deadline) != Wait::ready) {
                return -1;
            }
            continue;
        }
        return moved;
    }
}

bool ScriptPlayer::readHead(const UniqueFd& connection, std::string& head) {
    const auto deadline = Clock::now() + headTimeLimit;
    std::array<char, 16384> buffer{};
    while (head.size() < maxHeadBytes) {
        const std::size_t room = std::min(buffer.size(), maxHeadBytes - head.size());
        const auto got = whenReady(connection.get(), POLLIN, deadline,
                                   [&] { return ::recv(connection.get(), buffer.data(), room, 0); });
        if (got <= 0) {
            return false;
        }
        const std::size_t searchFrom = head.size() < 3 ? 0 : head.size() - 3;
        head.append(buffer.data(), static_cast<std::size_t>(got));
        if (const auto end = head.find("\r\n\r\n", searchFrom); end != std::string::npos) {
            head.resize(end);
            return true;
        }
    }
    return true;
}

bool ScriptPlayer::sendAll(const UniqueFd& connection, std::string_view bytes) {
    const auto deadline = Clock::now() + sendTimeLimit;
    while (!bytes.empty()) {
        const auto n = whenReady(connection.get(), POLLOUT, deadline, [&] {
            return ::send(connection.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        });
        if (n <= 0) {
            return false; // the client has gone
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ScriptPlayer::pause(const UniqueFd& connection, std::chrono::milliseconds time) {
    const auto deadline = Clock::now() + time;
    std::array<char, 4096> scratch{};
    while (true) {
        switch (waitFor(connection.get(), POLLIN, deadline)) {
        case Wait::timedOut:
            return true;
        case Wait::stopping:
            return false;
        case Wait::ready:
            break;
        }
        const auto got = ::recv(connection.get(), scratch.data(), scratch.size(), 0);
        if (got == 0 || (got < 0 && errno != EINTR && !wouldBlock())) {
            return false; // the client hung up
        }
    }
}

ScriptedPeer::ScriptedPeer(Script script)
    : player_(std::move(script)) {
    if (!player_.ready()) {
        return;
    }
    LoopbackSocket listening = listenOnLoopback(0, SocketOptions{.mode = ScriptPlayer::acceptMode});
    if (!listening.socket.valid()) {
        return;
    }
    player_.adopt(std::move(listening.socket));
    try {
        thread_ = std::thread([this] { player_.run(); });
    } catch (const std::system_error&) {
        return;
    }
    port_ = listening.port;
}

ScriptedPeer::~ScriptedPeer() {
    if (thread_.joinable()) {
        player_.stop();
        thread_.join();
    }
}

} // namespace sim
