// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

namespace faults {

// True when libcurl's look-ups in this program go through the guard in no_name_lookup.cpp: numeric
// hosts and "localhost" resolve, every other name fails at once without a query leaving the machine.
// Link no_name_lookup.cpp into any test that hands settings with odd host names to the client.
[[nodiscard]] bool nameLookupGuarded();

} // namespace faults
