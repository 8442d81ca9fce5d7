// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "scripted_server.h"

#include "sim/base/loopback_socket.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds for one connection, so that a client that stalls cannot hold the server up for long.
constexpr auto headTimeLimit = 3s;
// Covers one whole Send step, however many writes it takes; the next Send starts a new limit.
constexpr auto sendTimeLimit = 5s;
// How often the accept loop looks round even when nothing wakes it.
constexpr int acceptPollMs = 100;

sim::SocketOptions nonBlocking() {
    sim::SocketOptions options;
    options.mode = sim::AcceptMode::nonBlocking;
    return options;
}

// Rounds up, so 0.4 ms left becomes 1 ms and the wait does not spin on a zero timeout. A passed
// deadline gives 0, because poll takes a negative timeout as "wait for ever".
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// True for errors that only mean "wait and try again", including a socket that has nothing to give
// or take just now. Reads errno, so call it straight after the failed recv or send.
bool interrupted() {
    return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

// Every early return leaves port_ at 0, which is what listening() tests, and thread_ not joinable,
// which the destructor tests.
ScriptedServer::ScriptedServer(Script script)
    : script_(std::move(script)) {
    std::array<int, 2> pipeEnds{-1, -1};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    stopRead_.reset(pipeEnds[0]);
    stopWrite_.reset(pipeEnds[1]);
    sim::LoopbackSocket listening = sim::listenOnLoopback(0, nonBlocking());
    if (!listening.socket.valid()) {
        return;
    }
    listener_ = std::move(listening.socket);
    try {
        // run() uses the script, the pipe and the listener at once, so the thread starts only
        // after they are in place.
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return;
    }
    port_ = listening.port;
}

ScriptedServer::~ScriptedServer() {
    if (thread_.joinable()) {
        // The byte stays unread, so every later wait of the thread sees it at once.
        const char stop = 's';
        [[maybe_unused]] const auto written = ::write(stopWrite_.get(), &stop, 1);
        // The thread uses this object's members until it returns, so they may not be destroyed
        // before the join.
        thread_.join();
    }
}

// Returns a copy, since the server thread may append to heads_ as soon as the lock is released.
std::vector<std::string> ScriptedServer::requestHeads() const {
    const std::lock_guard lock(mutex_);
    return heads_;
}

std::vector<std::string> ScriptedServer::requestLines() const {
    std::vector<std::string> lines;
    for (const std::string& head : requestHeads()) {
        // A head without CRLF is kept whole: find gives npos, and substr then takes everything.
        lines.push_back(head.substr(0, head.find("\r\n")));
    }
    return lines;
}

int ScriptedServer::connections() const {
    const std::lock_guard lock(mutex_);
    return connections_;
}

void ScriptedServer::record(std::string head) {
    const std::lock_guard lock(mutex_);
    heads_.push_back(std::move(head));
}

ScriptedServer::Wait ScriptedServer::waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        std::array<pollfd, 2> watched{pollfd{stopRead_.get(), POLLIN, 0}, pollfd{fd, events, 0}};
        // The time left is worked out anew in each round, so signals cannot stretch the deadline.
        const int ready = ::poll(watched.data(), watched.size(), remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The stop pipe is looked at before fd, so a busy client cannot delay the shutdown. A
        // failed poll also counts as stopping, which ends the connection's script.
        if (ready < 0 || watched[0].revents != 0) {
            return Wait::stopping;
        }
        // Hang-ups and errors on fd count as ready too; the caller's recv or send then finds out
        // which it was.
        if (watched[1].revents != 0) {
            return Wait::ready;
        }
        if (Clock::now() >= deadline) {
            return Wait::timedOut;
        }
    }
}

void ScriptedServer::run() {
    while (true) {
        std::array<pollfd, 2> watched{pollfd{stopRead_.get(), POLLIN, 0}, pollfd{listener_.get(), POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), acceptPollMs);
        // An interrupted poll leaves revents at zero and falls through to the next round; other
        // failures end the thread.
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (watched[0].revents != 0) {
            return;
        }
        if (ready <= 0 || watched[1].revents == 0) {
            continue;
        }
        // Accepted sockets do not inherit the listener's non-blocking flag on Linux, so it is
        // asked for here. The descriptor lives for one round of the loop, and later clients wait
        // in the listen queue meanwhile.
        const UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection.valid()) {
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            // Counted before anything is read, so a client that connects and sends nothing still
            // shows up in connections().
            ++connections_;
        }
        serve(connection);
    }
}

// Plays the script once; a step that fails, or the stop signal, drops the remaining steps. With
// readRequest false the steps start without waiting for the client to send anything.
void ScriptedServer::serve(const UniqueFd& connection) {
    if (script_.readRequest && !readHead(connection)) {
        return;
    }
    for (const Step& step : script_.steps) {
        if (const auto* send = std::get_if<Send>(&step)) {
            if (!sendAll(connection, send->bytes)) {
                return;
            }
        } else if (const auto* wait = std::get_if<Pause>(&step)) {
            if (!pause(connection, wait->time)) {
                return;
            }
        } else {
            // Linger with a zero time makes the close that follows send a reset.
            const linger abort{1, 0};
            ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            // Steps listed after a Reset are not played.
            return;
        }
    }
    ::shutdown(connection.get(), SHUT_WR);
}

// One deadline covers the whole head, so a client that trickles bytes gains no extra time. Each
// way out records what has arrived, even an empty head.
bool ScriptedServer::readHead(const UniqueFd& connection) {
    const auto deadline = Clock::now() + headTimeLimit;
    std::string head;
    std::array<char, 65536> buffer{};
    while (head.size() < maxHeadBytes) {
        if (waitFor(connection.get(), POLLIN, deadline) != Wait::ready) {
            record(std::move(head));
            return false;
        }
        const auto got = ::recv(connection.get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && interrupted()) {
            continue;
        }
        if (got <= 0) {
            record(std::move(head));
            return false;
        }
        // The blank line may be split between two reads, so the search goes back three bytes: with
        // 100 bytes held it starts at 97, and finds a "\r\n\r" that the next read completes with
        // "\n".
        const std::size_t searchFrom = head.size() < 3 ? 0 : head.size() - 3;
        head.append(buffer.data(), static_cast<std::size_t>(got));
        if (const auto end = head.find("\r\n\r\n", searchFrom); end != std::string::npos) {
            // Drops the blank line and whatever came after it, such as the start of a body.
            head.resize(end);
            record(std::move(head));
            return true;
        }
    }
    // The size bound was reached without a blank line. This still counts as read, so the script
    // answers an oversized request.
    record(std::move(head));
    return true;
}

bool ScriptedServer::sendAll(const UniqueFd& connection, const std::string& bytes) {
    const auto deadline = Clock::now() + sendTimeLimit;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (waitFor(connection.get(), POLLOUT, deadline) != Wait::ready) {
            return false;
        }
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test process.
        const auto n = ::send(connection.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && interrupted()) {
            continue;
        }
        if (n <= 0) {
            return false; // the client has gone
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Here running into the deadline is the success case. Incoming bytes are read and thrown away,
// because unread data would keep the socket ready and hide the end of the stream behind it.
bool ScriptedServer::pause(const UniqueFd& connection, std::chrono::milliseconds time) {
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
        if (got == 0 || (got < 0 && !interrupted())) {
            return false; // the client hung up
        }
    }
}

} // namespace faults
