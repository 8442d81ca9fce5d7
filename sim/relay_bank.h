// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "base/state_document.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// The simulator is a program apart that links none of the panel's code, so its relays are its own.
struct Relay {
    std::string name;
    bool on = false;
};

using RelaySet = std::array<Relay, relayCount>;

// A switching order from a request's query: relay 1..16 to on or off.
struct RelayCommand {
    int relay = 0;
    bool on = false;
};

// The module's relays, shared by the HTTP server's worker threads.
class RelayBank {
public:
    explicit RelayBank(RelaySet relays);

    // Carries out the commands in order and returns the relays as they then are, in one step, so that
    // each answer shows its own request's commands applied.
    [[nodiscard]] RelaySet apply(const std::vector<RelayCommand>& commands);

private:
    std::mutex mutex_;
    RelaySet relays_;
};

} // namespace sim
