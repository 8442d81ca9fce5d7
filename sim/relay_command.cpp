// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "relay_command.h"

#include <charconv>

namespace sim {

std::optional<RelayCommand> parseRelayCommand(std::string_view key, std::string_view value) {
    constexpr std::string_view prefix = "Relay";
    if (!key.starts_with(prefix) || (value != "0" && value != "1")) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(prefix.size());
    // No sign, no leading zero: "Relay05" is not relay 5.
    if (digits.empty() || digits.front() < '1' || digits.front() > '9') {
        return std::nullopt;
    }
    int relay = 0;
    const char* end = digits.data() + digits.size();
    // The end goes with the start, which the check does not see.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    const auto [last, error] = std::from_chars(digits.data(), end, relay);
    if (error != std::errc{} || last != end || relay > relayCount) {
        return std::nullopt;
    }
    return RelayCommand{relay, value == "1"};
}

} // namespace sim
