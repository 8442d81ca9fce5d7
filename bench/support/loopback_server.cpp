// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "loopback_server.h"

#include <stdexcept>

namespace bench {

LoopbackServer::LoopbackServer(Responder responder)
    : responder_(std::move(responder))
    , peer_(sim::Script{true, {sim::Respond{[this](std::string_view target) { return answer(target); }}}}) {
    if (!peer_.listening()) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

std::string_view LoopbackServer::answer(std::string_view target) {
    const std::string_view reply = responder_(target);
    ++answered_; // before the answer leaves, so that a client that has it sees the count
    return reply;
}

std::string xmlAnswer(std::string_view body) {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: ";
    answer += std::to_string(body.size());
    answer += "\r\nConnection: close\r\n\r\n";
    answer += body;
    return answer;
}

} // namespace bench
