// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

// Views into the floor's own decoded text, so that the floor copies no name.
struct PlainRelay {
    std::u32string_view name; // into the decoded text
    int state = 0;
};
using PlainRelays = std::array<PlainRelay, device::relayCount>;

// The floor of reading a state document: strict UTF-8 to code points into `text`, then one forward
// search per marker ("RelayN", "Name>", "</", "State>", "</") with a cursor that only moves on.
// nullopt for bytes that are not UTF-8, a missing marker or a state that is not a number.
[[nodiscard]] std::optional<PlainRelays> plainScan(std::string_view bytes, std::u32string& text);

} // namespace bench
