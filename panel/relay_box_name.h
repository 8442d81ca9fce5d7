// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Relay N's check box is the control named "relay" followed by N ("relay1" … "relay16"): the controller
// finds it by that name, the window's layout table gives it that name, and the tests' views answer to
// it. Header only, so that the layout table can check its names at compile time.
namespace panel {

// Written out, so that finding a box costs no text building.
inline constexpr std::array<std::string_view, device::relayCount> relayBoxNames{
    "relay1", "relay2",  "relay3",  "relay4",  "relay5",  "relay6",  "relay7",  "relay8",
    "relay9", "relay10", "relay11", "relay12", "relay13", "relay14", "relay15", "relay16",
};

// Relay N's box name, for N from device::firstRelay to device::lastRelay.
[[nodiscard]] constexpr std::string_view relayBoxName(device::RelayIndex relay) {
    return relayBoxNames.at(static_cast<std::size_t>(relay - device::firstRelay));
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

namespace detail {

// Every name in the table is "relay" and its N: a name left out or mistyped stops the build.
constexpr bool relayBoxNamesAreInOrder() {
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const auto index = static_cast<device::RelayIndex>(relay);
        if (relayOfBoxName(relayBoxName(index)) != index) {
            return false;
        }
    }
    return true;
}
static_assert(relayBoxNamesAreInOrder());

} // namespace detail

} // namespace panel
