// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "state_documents.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::size_t exchangeDocumentBytes = 2048;
// The relay that the switching figure clicks.
inline constexpr int switchedRelay = 5;

// What the loopback module answers, all 2 KB state documents: a state query gets the selected one of
// two documents that differ in every name and state; a command for the switched relay gets the first
// document with that relay in the state asked for.
class ModuleAnswers {
public:
    ModuleAnswers();

    // Safe to call from the server's thread while the measuring thread selects.
    [[nodiscard]] std::string_view answer(std::string_view target) const;
    void select(std::size_t document) { selected_.store(document % 2); }

    [[nodiscard]] const RelayEntries& entries(std::size_t document) const {
        return entries_.at(document % 2);
    }
    [[nodiscard]] const RelayEntries& switchedEntries(bool on) const { return switched_.at(on ? 1 : 0); }

private:
    std::array<RelayEntries, 2> entries_;
    std::array<std::string, 2> answers_;
    std::array<RelayEntries, 2> switched_;
    std::array<std::string, 2> switchedAnswers_;
    std::atomic<std::size_t> selected_{0};
};

} // namespace bench
