// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "relay_bank.h"

#include <string>
#include <string_view>

namespace sim {

[[nodiscard]] std::string xmlEscape(std::string_view text);

// The module's answer as UTF-8 text: an XML declaration naming the encoding label, then <CurrentState>
// with <RelayN><Name>…</Name><State>0|1</State></RelayN> for N = 1..16, one relay per line.
[[nodiscard]] std::string stateDocument(const RelaySet& relays, std::string_view encodingLabel);

} // namespace sim
