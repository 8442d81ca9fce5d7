// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "relay_bank.h"

#include <optional>
#include <string_view>

namespace sim {

// "RelayN" with N 1..16 in plain decimal, and the value "0" or "1"; anything else is no command.
[[nodiscard]] std::optional<RelayCommand> parseRelayCommand(std::string_view key, std::string_view value);

} // namespace sim
