// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "console_log.h"

#include <cstdio>

namespace sim {

std::string maskPassword(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos) {
        return std::string(target);
    }
    std::string masked(target.substr(0, query + 1));
    std::string_view rest = target.substr(query + 1);
    constexpr std::string_view key = "pw=";
    while (true) {
        const auto amp = rest.find('&');
        const std::string_view field = rest.substr(0, amp);
        masked += field.starts_with(key) ? std::string(key) + "***" : std::string(field);
        if (amp == std::string_view::npos) {
            break;
        }
        masked += '&';
        rest = rest.substr(amp + 1);
    }
    return masked;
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
