// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "answer_peer.h"

namespace fuzz {

AnswerPeer::AnswerPeer()
    : peer_(sim::Script{
          true, {sim::Respond{[this](std::string_view target) { return answerFor(target); }}}, false}) {}

// A new number makes each target unique, /answer/1 and then /answer/2, so a late request for the
// first no longer matches.
std::string AnswerPeer::offer(std::string answer) {
    const std::lock_guard lock(mutex_);
    target_ = "/answer/" + std::to_string(++sequence_);
    offered_ = std::move(answer);
    return "http://127.0.0.1:" + peer_.portText() + target_;
}

// The view outlives the lock, so it points into sending_, which offer() never touches.
std::string_view AnswerPeer::answerFor(std::string_view target) {
    const std::lock_guard lock(mutex_);
    sending_ = target == target_ ? offered_ : std::string{};
    return sending_;
}

} // namespace fuzz
