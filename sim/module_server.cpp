// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "module_server.h"

#include "connection_sweep.h"
#include "connection_threads.h"
#include "html_page.h"
#include "query.h"
#include "relay_command.h"

#include <thread>
#include <vector>

namespace sim {
namespace {

constexpr std::string_view statePath = "/current_state.xml";

// Methods that may carry a body: httplib reads that body only when it routes them to a handler.
bool mayCarryBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" ||
           method == "OPTIONS";
}

} // namespace

ModuleServer::ModuleServer(ServerSettings settings, RelayBank& relays, ConsoleLog& log)
    : settings_(std::move(settings))
    , relays_(relays)
    , log_(log) {
    // A client that connects and says nothing gives its connection's thread back soon.
    server_.set_read_timeout(std::chrono::seconds(2));
    server_.new_task_queue = [] { return new ConnectionThreads; };
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (mayCarryBody(request.method)) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        answer(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    };
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
}

void ModuleServer::adopt(UniqueFd listening) {
    port_ = boundPort(listening.get());
    server_.adopt(std::move(listening));
}

bool ModuleServer::run() {
    const bool ok = stopSignal_.requested() || server_.serve();
    runFinished_ = true;
    return ok;
}

void ModuleServer::stop() {
    stopSignal_.request();
    // httplib ignores stop() until its accept loop runs, so wait (bounded) for that or for run() to end.
    constexpr int attempts = 5000;
    for (int i = 0; i < attempts && !server_.is_running() && !runFinished_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_.stop();
    // httplib waits for every connection's thread before run() returns, and one may be waiting on a
    // client that sends its request a byte at a time, or nothing at all.
    shutDownConnections(port_);
}

void ModuleServer::answer(const httplib::Request& request, httplib::Response& response) {
    // One reading of the query, for the password check and for the log's mask alike.
    const std::vector<QueryField> query = parseQuery(request.target);
    log_.line(clientText(request.remote_addr, request.remote_port) + " " + request.method + " " +
              (settings_.logSecrets ? request.target : maskPassword(request.target, query)));
    if (settings_.delay.count() > 0) {
        stopSignal_.waitFor(settings_.delay);
    }
    if (settings_.fixedAnswer) {
        response.status = settings_.fixedAnswer->status;
        response.set_content(settings_.fixedAnswer->body, settings_.fixedAnswer->contentType.c_str());
        return;
    }
    if (request.method != "GET") {
        response.status = 405;
        response.set_header("Allow", "GET");
        response.set_content(htmlPage("405 Method Not Allowed"), htmlContentType);
        return;
    }
    if (request.path != statePath) {
        response.status = 404;
        response.set_content(htmlPage("404 Not Found"), htmlContentType);
        return;
    }
    answerStateQuery(query, response);
}

void ModuleServer::answerStateQuery(const std::vector<QueryField>& query, httplib::Response& response) {
    if (queryValue(query, "pw") != settings_.password) {
        response.status = 401;
        response.set_content(htmlPage("401 Unauthorized"), htmlContentType);
        return;
    }
    std::vector<RelayCommand> commands;
    for (const QueryField& field : query) {
        if (const auto command = parseRelayCommand(field.key, field.value)) {
            commands.push_back(*command);
        }
    }
    const auto document = settings_.encoding.document(relays_.apply(commands));
    if (!document) {
        // Start-up refuses names the character set cannot hold: only iconv itself failing ends here.
        response.status = 500;
        response.set_content(htmlPage("500 Internal Server Error"), htmlContentType);
        return;
    }
    response.status = 200;
    response.set_content(*document, settings_.encoding.contentType());
}

} // namespace sim
