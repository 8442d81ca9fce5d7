// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "query.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The request target with "***" for every value the password check reads (a field whose key decodes to
// "pw") and for the fields after it up to the next one the simulator reads (pw or a relay's command):
// sent as typed, a password holding "&" goes on in them. fields are target's, from parseQuery.
[[nodiscard]] std::string maskPassword(std::string_view target, const std::vector<QueryField>& fields);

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
