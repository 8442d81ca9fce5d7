// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "console_log.h"

#include "relay_command.h"

#include <cstdio>

namespace sim {

std::string maskPassword(std::string_view target, const std::vector<QueryField>& fields) {
    const auto offset = [target](std::string_view part) {
        return static_cast<std::size_t>(part.data() - target.data());
    };
    std::string masked;
    std::size_t copied = 0; // how much of target is in masked, as it came or masked
    bool inPassword = false;
    for (const QueryField& field : fields) {
        const bool isPassword = field.key == "pw";
        if (isPassword && field.text.find('=') != std::string_view::npos) {
            masked.append(target.substr(copied, offset(field.valueText) - copied)).append("***");
            inPassword = true;
        } else if (!inPassword || isPassword || parseRelayCommand(field.key, "0")) {
            inPassword = false;
            continue;
        }
        // Up to the field's end, so that a field the password goes on in is left out with its "&".
        copied = offset(field.text) + field.text.size();
    }
    return masked.append(target.substr(copied));
}

std::string clientText(std::string_view address, int port) {
    return std::string(address) + ":" + std::to_string(port);
}

void ConsoleLog::line(std::string_view text) {
    const std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace sim
