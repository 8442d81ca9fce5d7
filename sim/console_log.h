// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace sim {

// The request target with the pw query value replaced by "***", so the log never shows the password.
[[nodiscard]] std::string maskPassword(std::string_view target);

// How a log line names a client: "ADDRESS:PORT" as the server saw its peer.
[[nodiscard]] std::string clientText(std::string_view address, int port);

// Whole lines to stdout, flushed at once so a watching process sees each as it happens; lines from
// several worker threads never interleave.
class ConsoleLog {
public:
    void line(std::string_view text);

private:
    std::mutex mutex_;
};

} // namespace sim
