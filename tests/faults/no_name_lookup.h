// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <string_view>

namespace faults {

// True when libcurl's look-ups in this program go through the guard in no_name_lookup.cpp: numeric
// hosts and "localhost" resolve, every other name fails at once without a query leaving the machine.
// Link no_name_lookup.cpp into any test that hands settings with odd host names to the client.
[[nodiscard]] bool nameLookupGuarded();

// The one name whose look-up stalls, as a dead name server or a .local name can on a real network: it
// blocks until releaseStalledLookUps() or for stalledLookUpLimit, then fails as an unknown name does.
inline constexpr std::string_view stalledName = "stalled-lookup.invalid";
inline constexpr std::chrono::seconds stalledLookUpLimit{8};

struct StalledLookUps {
    int begun = 0;   // look-ups of stalledName so far
    int waiting = 0; // of those, the ones still blocked
};
[[nodiscard]] StalledLookUps stalledLookUps();
// Ends every stalled look-up now; later ones stall again.
void releaseStalledLookUps();

} // namespace faults
