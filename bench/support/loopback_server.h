// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/scripted_peer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bench {

// The least a module has to do: on 127.0.0.1, read one request head per connection, write the whole
// answer in one go and close. The scripted peer plays it on a thread of its own, so that under
// callgrind it is not counted with the thread that measures.
class LoopbackServer {
public:
    // Given the request target ("/current_state.xml?pw=…"), the complete HTTP answer, head and body.
    // Called on the server's thread; what it returns must stay valid until the next call.
    using Responder = std::function<std::string_view(std::string_view target)>;

    // Throws when it cannot listen.
    explicit LoopbackServer(Responder responder);

    [[nodiscard]] std::uint16_t port() const { return peer_.port(); }
    // Requests answered so far (counted as each answer is sent).
    [[nodiscard]] std::uint64_t answered() const { return answered_.load(); }

private:
    std::string_view answer(std::string_view target);

    Responder responder_;
    std::atomic<std::uint64_t> answered_{0};
    // Last, so that its thread is stopped before what it calls goes.
    sim::ScriptedPeer peer_;
};

// An HTTP/1.1 200 answer carrying the body as UTF-8 XML.
[[nodiscard]] std::string xmlAnswer(std::string_view body);

} // namespace bench
