// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/unique_fd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace bench {

using sim::UniqueFd;

// The least a module has to do: on 127.0.0.1, read one request head per connection, write the whole
// answer in one go and close. It runs on a thread of its own, so that under callgrind it is not counted
// with the thread that measures.
class LoopbackServer {
public:
    // Given the request target ("/current_state.xml?pw=…"), the complete HTTP answer, head and body.
    // Called on the server's thread; what it returns must stay valid until the next call.
    using Responder = std::function<std::string_view(std::string_view target)>;

    explicit LoopbackServer(Responder responder);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // Requests answered so far (counted as each answer is sent).
    [[nodiscard]] std::uint64_t answered() const { return answered_.load(); }

private:
    void serve();
    void answer(int connection);

    Responder responder_;
    UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> answered_{0};
    std::thread thread_;
};

// An HTTP/1.1 200 answer carrying the body as UTF-8 XML.
[[nodiscard]] std::string xmlAnswer(std::string_view body);

// A port on 127.0.0.1 that refuses every connection: bound, so that nobody else takes it, but not
// listening.
class ClosedPort {
public:
    ClosedPort();
    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    UniqueFd socket_;
    std::uint16_t port_ = 0;
};

} // namespace bench
