// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

// How many relays the module has, for the panel, the simulator, the tests and the benchmarks alike.
// A header with no code and no dependency, so that the simulator can count by it and still share no
// code with the panel.
namespace device {

// A relay's number, firstRelay to lastRelay.
using RelayIndex = std::int16_t;
inline constexpr RelayIndex relayCount = 16;
inline constexpr RelayIndex firstRelay = 1;
inline constexpr RelayIndex lastRelay = firstRelay + relayCount - 1;

} // namespace device
