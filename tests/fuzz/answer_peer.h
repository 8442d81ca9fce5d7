// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/scripted_peer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace fuzz {

// The scripted peer on 127.0.0.1 that sends each input's answer, kept for the whole run: one answer,
// then the close. Each answer is sent only to the request made for it, so that a connection left over
// from an earlier input cannot be answered with a later input's bytes.
class AnswerPeer {
public:
    AnswerPeer();

    [[nodiscard]] bool listening() const { return peer_.listening(); }
    // Holds the answer for the next request; the URL to ask for it.
    std::string offer(std::string answer);

private:
    std::string_view answerFor(std::string_view target);

    std::mutex mutex_;
    std::string target_; // what the next request asks for
    std::string offered_;
    std::string sending_; // the peer's thread's own copy, while it sends it
    std::uint64_t sequence_ = 0;
    // Last, so that its thread ends before what it reads goes.
    sim::ScriptedPeer peer_;
};

} // namespace fuzz
