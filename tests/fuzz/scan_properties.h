// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/device_types.h"

#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A scan's record rather than a support::RelayFace: the state may be missing after a found name.
struct ScannedRelay {
    std::u32string name;               // as code points: the checks count characters
    std::optional<std::int16_t> state; // nullopt when scanState() failed after the name
};

// What the 16-relay scan returned: one entry per relay whose name was found, relay 1 first; the scan
// stopped at the first failure.
struct ScanRecord {
    std::vector<ScannedRelay> relays;
    [[nodiscard]] bool complete() const {
        return relays.size() == static_cast<std::size_t>(device::lastRelay) &&
               relays.back().state.has_value();
    }
};

// scanName(N) then scanState() for N = 1 … 16, stopping at the first failure, as the update pass
// drives the scanner. The scanner reads a copy of the document in an allocation of exactly its size,
// so that a read past the end is an AddressSanitizer report.
ScanRecord scanAllRelays(QStringView document);

// Checks what the 16-bit positions guarantee about every name and state in the record; traps otherwise.
// Positions count characters, so the document comes as code points.
void checkScanResults(std::u32string_view document, const ScanRecord& record);

} // namespace fuzz
