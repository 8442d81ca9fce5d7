// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "relay_bank.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// How the raw listener mistreats every connection in the two socket-level fault modes.
enum class ConnectionFault { none, hang, close };

struct SimOptions {
    std::uint16_t port = 6363;
    std::string password;
    std::array<std::optional<std::string>, relayCount> names; // overrides of the default names
    std::array<bool, relayCount> states{};
    bool logSecrets = false;
    std::optional<std::string> charset; // the state document's character set; none: UTF-8
    std::chrono::milliseconds delay{0};
    std::optional<int> status;
    std::optional<std::string> bodyFile;
    std::string contentType = "text/xml; charset=utf-8";
    ConnectionFault connectionFault = ConnectionFault::none;
    std::chrono::milliseconds hangTime{60000};
};

struct CommandLine {
    std::optional<SimOptions> options; // nullopt for help, the version or bad arguments
    bool showHelp = false;
    std::string error;
    bool showVersion = false;
};

[[nodiscard]] CommandLine parseCommandLine(const std::vector<std::string_view>& arguments,
                                           std::string defaultPassword);

[[nodiscard]] std::string helpText(std::string_view defaultPassword);

} // namespace sim
