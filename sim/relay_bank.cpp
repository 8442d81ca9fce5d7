// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "relay_bank.h"

namespace sim {

// Keeps the relays behind one mutex, under which apply both changes and copies them.
RelayBank::RelayBank(RelaySet relays)
    : relays_(std::move(relays)) {}

RelaySet RelayBank::apply(const std::vector<RelayCommand>& commands) {
    const std::lock_guard lock(mutex_);
    for (const RelayCommand& command : commands) {
        // Relay 1 is slot 0; a number out of range is skipped and later commands still run.
        if (command.relay >= 1 && command.relay <= relayCount) {
            relays_.at(static_cast<std::size_t>(command.relay - 1)).on = command.on;
        }
    }
    return relays_;
}

} // namespace sim
