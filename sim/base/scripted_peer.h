// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "loopback_socket.h"
#include "unique_fd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <variant>
#include <vector>

namespace sim {

// Bytes to write to the client.
struct Send {
    std::string bytes;
};
// Waits without sending; ends early when the client hangs up.
struct Pause {
    std::chrono::milliseconds time;
};
// Ends the connection with a reset instead of an orderly close.
struct Reset {};
// Keeps the connection open and unread while the next ones are taken; it is closed after the time, or
// when the peer stops. Nothing after it is played.
struct Hold {
    std::chrono::milliseconds time;
};
// Sends the answer the function gives for the request target ("/current_state.xml?pw=…"; empty when the
// head was not read or has no target). Called on the peer's thread; what it returns must stay valid
// until the next call.
struct Respond {
    std::function<std::string_view(std::string_view target)> answer;
};

using Step = std::variant<Send, Pause, Reset, Hold, Respond>;

// What the peer does with every connection: optionally read the request head, then play the steps,
// then close the connection (unless a Reset or a Hold came first). The close is orderly once something
// was sent; a connection closed with nothing sent is just closed, as a program that drops it would.
struct Script {
    bool readRequest = true;
    std::vector<Step> steps;
    // Off, the heads read are not kept: for a peer that answers very many requests and is never
    // asked what they were, such as a fuzzer's, whose every kept head would pose as a leak.
    bool keepRequestHeads = true;
};

// Plays a script on every connection to a listening socket, one connection at a time (held ones aside),
// on the thread that calls run(). Every wait is bounded and ends when stop() is called.
class ScriptPlayer {
public:
    // run() never waits in accept(), so the socket it is given must not either.
    static constexpr AcceptMode acceptMode = AcceptMode::nonBlocking;
    // A system call that failed, and its errno; transient failures are not reported.
    using ErrorReport = std::function<void(const char* call, int error)>;

    explicit ScriptPlayer(Script script, ErrorReport report = {});

    // False when the wake-up pipe could not be made: run() then returns false at once.
    [[nodiscard]] bool ready() const { return stopWrite_.valid(); }
    // The socket to accept on, from listenOnLoopback with acceptMode.
    void adopt(UniqueFd listening) { listener_ = std::move(listening); }
    // Plays until stop(); false when the listening socket fails.
    bool run();
    // Safe from any thread, before or during run().
    void stop();

    // Request heads read so far (request line and header lines, without the blank line), oldest first;
    // a head cut short by the client or by the size bound is kept as far as it came.
    [[nodiscard]] std::vector<std::string> requestHeads() const;
    // The first line of each head.
    [[nodiscard]] std::vector<std::string> requestLines() const;
    [[nodiscard]] int connections() const;

    // How much of one request head is read at most, so a huge URL cannot fill memory.
    static constexpr std::size_t maxHeadBytes = std::size_t{1} << 20;
    // How many bytes of heads are kept in all; later heads are read but no longer kept, so a peer that
    // answers a benchmark's many requests stays small.
    static constexpr std::size_t maxRecordedBytes = std::size_t{16} << 20;

private:
    struct HeldConnection {
        UniqueFd socket;
        std::chrono::steady_clock::time_point releaseAt;
    };
    enum class Wait { ready, timedOut, stopping };

    void serve(UniqueFd connection);
    bool readHead(const UniqueFd& connection, std::string& head);
    bool sendAll(const UniqueFd& connection, std::string_view bytes);
    bool pause(const UniqueFd& connection, std::chrono::milliseconds time);
    // Waits for events on fd until the deadline, or until stop().
    Wait waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline);
    // Runs a non-blocking send or receive again until it moves bytes or fails, waiting for the socket
    // while it would block: what it moved, or -1 when the deadline passed or the player is stopping.
    template <typename Transfer>
    ssize_t whenReady(int fd, short events, std::chrono::steady_clock::time_point deadline,
                      Transfer transfer);
    void record(std::string head);
    void report(const char* call) const;

    Script script_;
    ErrorReport report_;
    UniqueFd listener_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
    std::vector<HeldConnection> held_;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::size_t recordedBytes_ = 0;
    int connections_ = 0;
};

// An HTTP peer that plays a script, for the faults libcurl's own servers and the module simulator cannot
// produce and for answers that must cost the client nothing. Listens on 127.0.0.1 with a port of the
// system's choosing and plays on its own thread; the destructor stops it at once.
class ScriptedPeer {
public:
    explicit ScriptedPeer(Script script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // False when the socket, the wake-up pipe or the thread could not be set up.
    [[nodiscard]] bool listening() const { return port_ != 0; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string portText() const { return std::to_string(port_); }

    [[nodiscard]] std::vector<std::string> requestHeads() const { return player_.requestHeads(); }
    [[nodiscard]] std::vector<std::string> requestLines() const { return player_.requestLines(); }
    [[nodiscard]] int connections() const { return player_.connections(); }

private:
    ScriptPlayer player_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

} // namespace sim
