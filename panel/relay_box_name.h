// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Relay N's check box is the control named "relay" followed by N ("relay1" … "relay16"): the controller
// finds it by that name, the window's layout table gives it that name, and the tests' views answer to
// it. Header only, so that the layout table can read its names back to their relays at compile time.
namespace panel {

// Relay N's box name, for N from device::firstRelay to device::lastRelay; throws std::out_of_range for
// any other N.
[[nodiscard]] inline std::string relayBoxName(device::RelayIndex relay) {
    if (relay < device::firstRelay || relay > device::lastRelay) {
        throw std::out_of_range("no relay " + std::to_string(relay));
    }
    return "relay" + std::to_string(relay);
}

// The relay whose box has this name; nullopt for any other name ("relay0", "relay07", "Relay7", …).
[[nodiscard]] constexpr std::optional<device::RelayIndex> relayOfBoxName(std::string_view name) {
    constexpr std::string_view prefix = "relay";
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name[prefix.size()] == '0') {
        return std::nullopt;
    }
    int relay = 0;
    for (const char digit : name.substr(prefix.size())) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        relay = relay * 10 + (digit - '0');
        if (relay > device::lastRelay) {
            return std::nullopt; // also stops the number growing past what an int holds
        }
    }
    return static_cast<device::RelayIndex>(relay);
}

} // namespace panel
