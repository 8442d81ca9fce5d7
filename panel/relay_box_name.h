// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <array>
#include <charconv>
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
[[nodiscard]] inline std::optional<device::RelayIndex> relayOfBoxName(std::string_view name) {
    constexpr std::string_view prefix = "relay";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    int relay = 0;
    const char* end = name.data() + name.size();
    const auto [parsedTo, error] = std::from_chars(name.data() + prefix.size(), end, relay);
    if (error != std::errc{} || parsedTo != end || relay < device::firstRelay || relay > device::lastRelay) {
        return std::nullopt;
    }
    const auto index = static_cast<device::RelayIndex>(relay);
    // Digits that parse to N but are not how N's name writes them (a leading zero) name no box.
    return relayBoxName(index) == name ? std::optional(index) : std::nullopt;
}

namespace detail {

// Every name is "relay" and N in decimal, in order: a name left out or mistyped stops the build.
constexpr bool relayBoxNamesAreInOrder() {
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        std::string_view digits = relayBoxName(static_cast<device::RelayIndex>(relay));
        if (!digits.starts_with("relay")) {
            return false;
        }
        digits.remove_prefix(5);
        int number = 0;
        for (const char digit : digits) {
            number = digit >= '0' && digit <= '9' ? number * 10 + (digit - '0') : -1;
        }
        if (digits.empty() || digits.front() == '0' || number != relay) {
            return false;
        }
    }
    return true;
}
static_assert(relayBoxNamesAreInOrder());

} // namespace detail

} // namespace panel
