// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/unique_fd.h"

#include <QMetaType>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace faults {

using sim::UniqueFd;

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

using Step = std::variant<Send, Pause, Reset>;

// What the server does with every connection: optionally read the request head, then play the steps,
// then close the connection in order (unless a Reset came first).
struct Script {
    bool readRequest = true;
    std::vector<Step> steps;
};

// An HTTP peer that misbehaves on purpose, for the faults libcurl's own servers and the module
// simulator cannot produce. Listens on 127.0.0.1 with a port of the system's choosing and serves one
// connection at a time on its own thread. Every wait is bounded and interrupted by the destructor,
// which returns within a poll interval.
class ScriptedServer {
public:
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // False when the socket, the wake-up pipe or the thread could not be set up.
    [[nodiscard]] bool listening() const { return port_ != 0; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string portText() const { return std::to_string(port_); }

    // Every request head read so far (request line and header lines, without the blank line), oldest
    // first; a head cut short by the client or by the size bound is kept as far as it came.
    [[nodiscard]] std::vector<std::string> requestHeads() const;
    // The first line of each head.
    [[nodiscard]] std::vector<std::string> requestLines() const;
    [[nodiscard]] int connections() const;

    // How much of a request head is read at most, so a huge URL cannot fill memory.
    static constexpr std::size_t maxHeadBytes = std::size_t{1} << 20;

private:
    void run();
    void serve(const UniqueFd& connection);
    bool readHead(const UniqueFd& connection);
    bool sendAll(const UniqueFd& connection, const std::string& bytes);
    bool pause(const UniqueFd& connection, std::chrono::milliseconds time);
    enum class Wait { ready, timedOut, stopping };
    // Waits for events on fd until the deadline, or until the destructor asks the thread to stop.
    Wait waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline);
    void record(std::string head);

    Script script_;
    UniqueFd listener_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    int connections_ = 0;
    std::thread thread_;
};

} // namespace faults

// A column type of the tests' data tables.
Q_DECLARE_METATYPE(faults::Script)
