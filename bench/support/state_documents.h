// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <array>
#include <cstddef>
#include <string>

namespace bench {

using device::relayCount;

// bench_support is plain C++, without the QtCore of support::RelayFace: names stay UTF-8 here.
struct RelayEntry {
    std::string name; // UTF-8
    int state = 0;
};
using RelayEntries = std::array<RelayEntry, relayCount>;

// Two sets in which every name and every state differs from the other's: the simulator's default
// names, one of them non-ASCII so that decoding has work to do, in order and reversed.
[[nodiscard]] RelayEntries firstEntries();
[[nodiscard]] RelayEntries secondEntries();

// The module's state document (sim/base/state_document.h), padded with XML comments spread evenly
// before the relays to reach exactly targetBytes bytes (when that is more than the bare document needs).
[[nodiscard]] std::string stateDocument(const RelayEntries& entries, std::size_t targetBytes);

} // namespace bench
