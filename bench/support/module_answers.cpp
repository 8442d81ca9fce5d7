// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "module_answers.h"

#include "loopback_server.h"

namespace bench {

// Builds four complete HTTP answers up front, so answering is a lookup and the returned views last
// as long as the object. The switched pair copies the first document and sets relay 5, at index 4,
// to state 0 or 1. answer picks from that pair by the character after "Relay5=", and otherwise by
// selected_.
ModuleAnswers::ModuleAnswers()
    : entries_{firstEntries(), secondEntries()} {
    for (std::size_t i = 0; i < 2; ++i) {
        answers_.at(i) = xmlAnswer(stateDocument(entries_.at(i), exchangeDocumentBytes));
        switched_.at(i) = entries_.at(0);
        switched_.at(i).at(switchedRelay - 1).state = static_cast<int>(i);
        switchedAnswers_.at(i) = xmlAnswer(stateDocument(switched_.at(i), exchangeDocumentBytes));
    }
}

std::string_view ModuleAnswers::answer(std::string_view target) const {
    const std::string command = "Relay" + std::to_string(switchedRelay) + "=";
    const auto at = target.find(command);
    // A target that ends at the equals sign is answered like a plain query.
    if (at != std::string_view::npos && at + command.size() < target.size()) {
        return switchedAnswers_.at(target[at + command.size()] == '1' ? 1 : 0);
    }
    return answers_.at(selected_.load());
}

} // namespace bench
