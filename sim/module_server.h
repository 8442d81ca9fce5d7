// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "adopting_http_server.h"
#include "base/loopback_socket.h"
#include "console_log.h"
#include "document_encoding.h"
#include "query.h"
#include "relay_bank.h"
#include "stop_signal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The same answer to every request, for the --status / --body fault modes.
struct FixedAnswer {
    int status = 200;
    std::string body;
    std::string contentType;
};

struct ServerSettings {
    std::string password;
    bool logSecrets = false;
    std::chrono::milliseconds delay{0};
    std::optional<FixedAnswer> fixedAnswer;
    DocumentEncoding encoding;
};

// The module's HTTP interface on 127.0.0.1.
class ModuleServer {
public:
    ModuleServer(ServerSettings settings, RelayBank& relays, ConsoleLog& log);
    ModuleServer(const ModuleServer&) = delete;
    ModuleServer& operator=(const ModuleServer&) = delete;

    // httplib waits in accept() for the next connection.
    static constexpr AcceptMode acceptMode = AcceptMode::blocking;

    // The socket to serve on, from listenOnLoopback with acceptMode.
    void adopt(UniqueFd listening);
    // Serves until stop(); false when serving failed.
    bool run();
    // Safe from any thread, also before run() has got going.
    void stop();

private:
    void answer(const httplib::Request& request, httplib::Response& response);
    void answerStateQuery(const std::vector<QueryField>& query, httplib::Response& response);

    ServerSettings settings_;
    RelayBank& relays_;
    ConsoleLog& log_;
    StopSignal stopSignal_;
    std::atomic<bool> runFinished_{false};
    std::uint16_t port_ = 0;
    AdoptingHttpServer server_;
};

} // namespace sim
