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

namespace detail {

inline constexpr std::string_view relayBoxPrefix = "relay";

constexpr std::size_t decimalDigits(int number) {
    std::size_t digits = 1;
    for (; number >= 10; number /= 10) {
        ++digits;
    }
    return digits;
}

constexpr std::size_t relayBoxNamesLength() {
    std::size_t length = 0;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        length += relayBoxPrefix.size() + decimalDigits(relay);
    }
    return length;
}

// Every name written once, end to end, when the program is compiled: finding a box costs no text
// building.
struct RelayBoxNames {
    std::array<char, relayBoxNamesLength()> text{};
    std::array<std::size_t, device::relayCount + 1> starts{}; // relay N's name begins at starts[N - 1]
};

constexpr RelayBoxNames makeRelayBoxNames() {
    RelayBoxNames names;
    std::size_t at = 0;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        names.starts.at(static_cast<std::size_t>(relay - device::firstRelay)) = at;
        for (const char c : relayBoxPrefix) {
            names.text.at(at++) = c;
        }
        at += decimalDigits(relay);
        for (int rest = relay, digit = 1; rest > 0; rest /= 10, ++digit) {
            names.text.at(at - static_cast<std::size_t>(digit)) = static_cast<char>('0' + rest % 10);
        }
    }
    names.starts.back() = at;
    return names;
}

inline constexpr RelayBoxNames relayBoxNames = makeRelayBoxNames();

} // namespace detail

// Relay N's box name, for N from device::firstRelay to device::lastRelay.
[[nodiscard]] constexpr std::string_view relayBoxName(device::RelayIndex relay) {
    const auto index = static_cast<std::size_t>(relay - device::firstRelay);
    const std::size_t start = detail::relayBoxNames.starts.at(index);
    return {detail::relayBoxNames.text.data() + start, detail::relayBoxNames.starts.at(index + 1) - start};
}

// The relay whose box has this name; nullopt for any other name ("relay0", "relay07", "Relay7", …).
[[nodiscard]] inline std::optional<device::RelayIndex> relayOfBoxName(std::string_view name) {
    if (!name.starts_with(detail::relayBoxPrefix)) {
        return std::nullopt;
    }
    int relay = 0;
    const char* end = name.data() + name.size();
    const auto [parsedTo, error] = std::from_chars(name.data() + detail::relayBoxPrefix.size(), end, relay);
    if (error != std::errc{} || parsedTo != end || relay < device::firstRelay || relay > device::lastRelay) {
        return std::nullopt;
    }
    const auto index = static_cast<device::RelayIndex>(relay);
    // Digits that parse to N but are not how N's name writes them (a leading zero) name no box.
    return relayBoxName(index) == name ? std::optional(index) : std::nullopt;
}

static_assert(relayBoxName(1) == "relay1" && relayBoxName(10) == "relay10");

} // namespace panel
