// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "base/loopback_socket.h"
#include "base/scripted_peer.h"
#include "base/state_document.h"
#include "charset_encoder.h"
#include "console_log.h"
#include "document_encoding.h"
#include "html_page.h"
#include "module_server.h"
#include "options.h"
#include "relay_bank.h"
#include "signal_thread.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#ifndef QUORVANE_DEFAULT_PASSWORD
#error "QUORVANE_DEFAULT_PASSWORD must be defined by the build"
#endif
#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must be defined by the build"
#endif

namespace {

// Takes the simulator from its command line to its exit code. main parses the arguments, builds
// the starting relays and settles the document's encoding, then picks a listener: a scripted peer
// for the socket-level faults, or the HTTP server for normal and fixed answers. Both go through
// serve, which binds the port, announces it and runs until stopped. Usage errors, an unreadable
// body file included, are found before binding, so exit code 2 means that nothing ever listened; 1
// comes from binding or serving.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    // An empty file sets failbit on bytes, not on file, so it gives an empty string rather than
    // nullopt.
    bytes << file.rdbuf();
    if (file.bad()) {
        return std::nullopt;
    }
    return std::move(bytes).str();
}

sim::RelaySet initialRelays(const sim::SimOptions& options) {
    sim::RelaySet relays;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // With --name 3=Pump, slot 2 holds "Pump"; a slot without a value takes the default name
        // at the same index. An empty name, as in --name 3=, still counts as given.
        relays.at(i).name = options.names.at(i).value_or(sim::defaultRelayNames().at(i));
        relays.at(i).on = options.states.at(i);
    }
    return relays;
}

// The state document's encoding for --charset. Names never change while the simulator runs, and the
// rest of the document is markup and digits, so when the first document encodes every later one does: a
// name the character set cannot hold is refused here rather than answered wrongly later.
std::optional<sim::DocumentEncoding> documentEncoding(const std::optional<std::string>& charset,
                                                      const sim::RelaySet& relays, std::string& error) {
    if (!charset) {
        return sim::DocumentEncoding();
    }
    auto encoder = sim::CharsetEncoder::open(*charset);
    if (!encoder) {
        error = "--charset " + *charset + ": not a character set iconv knows";
        return std::nullopt;
    }
    // Gets its own copy of the encoder, which the loop below still needs.
    sim::DocumentEncoding encoding(*encoder);
    if (encoding.document(relays)) {
        return encoding;
    }
    // Only now, name by name, to tell which relay to rename.
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // Escaped first, as in DocumentEncoding::document, so the check sees the same text that
        // failed there.
        if (!encoder->encode(sim::xmlEscape(relays.at(i).name))) {
            const std::string relay = std::to_string(i + 1);
            error = "relay " + relay;
            error.append("'s name \"").append(relays.at(i).name).append("\" cannot be encoded in ");
            error.append(*charset).append("; give it another with --name ").append(relay).append("=TEXT");
            return std::nullopt;
        }
    }
    // Reached when each name encodes alone but the whole document does not.
    error = "the state document cannot be encoded in " + *charset;
    return std::nullopt;
}

// The two socket-level faults, which no HTTP server produces: connections accepted and then never read
// or answered (hang), or closed at once, unread (close).
sim::Script faultScript(sim::ConnectionFault fault, std::chrono::milliseconds hangTime) {
    // hangTime counts only for hang. Every other value gets the script without steps, so main
    // rules out none before calling this.
    if (fault == sim::ConnectionFault::hang) {
        return sim::Script{false, {sim::Hold{hangTime}}};
    }
    return sim::Script{false, {}};
}

void reportSystemError(const char* call, int error) {
    std::fprintf(stderr, "relay-module-sim: %s: %s\n", call, std::strerror(error));
}

// Binds, announces the real port, then serves until a stop signal arrives.
template <typename Listener>
int serve(Listener& listener, std::uint16_t port, sim::ConsoleLog& log, const sigset_t& stopSignals) {
    sim::LoopbackSocket listening =
        sim::listenOnLoopback(port, {.mode = Listener::acceptMode, .reuseAddress = true, .noDelay = true});
    if (!listening.socket.valid()) {
        std::cerr << "relay-module-sim: cannot listen on 127.0.0.1:" << port << ": "
                  << std::strerror(listening.error) << '\n';
        return exitFailure;
    }
    // Only the socket is moved out; listening.port stays readable for the line below.
    listener.adopt(std::move(listening.socket));
    log.line("listening on 127.0.0.1:" + std::to_string(listening.port));
    // Started after adopt, so stop() cannot run while the listener is still taking its socket. A
    // stop signal that arrives earlier is blocked and stays pending. The watcher holds a reference
    // to listener, which belongs to the caller and so outlives it.
    const sim::SignalThread watcher(stopSignals, [&listener] { listener.stop(); });
    return listener.run() ? exitOk : exitFailure;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that every later thread inherits the blocked mask.
    const sigset_t stopSignals = sim::blockStopSignals();

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const sim::CommandLine commandLine = sim::parseCommandLine(arguments, QUORVANE_DEFAULT_PASSWORD);
    // Help and version come before the options check, because parseCommandLine leaves options
    // empty for them too.
    if (commandLine.showHelp) {
        std::cout << sim::helpText(QUORVANE_DEFAULT_PASSWORD);
        return exitOk;
    }
    if (commandLine.showVersion) {
        std::cout << "relay-module-sim " QUORVANE_VERSION "\n";
        return exitOk;
    }
    if (!commandLine.options) {
        std::cerr << "relay-module-sim: " << commandLine.error << "\nTry 'relay-module-sim --help'.\n";
        return exitUsage;
    }
    const sim::SimOptions& options = *commandLine.options;
    const sim::RelaySet startRelays = initialRelays(options);
    std::string encodingError;
    auto encoding = documentEncoding(options.charset, startRelays, encodingError);
    if (!encoding) {
        std::cerr << "relay-module-sim: " << encodingError << '\n';
        return exitUsage;
    }
    sim::ConsoleLog log;

    // Takes precedence over the answer options: with --hang or --close, --status has no effect and
    // the --body file is not even opened. A bad --charset has already been refused above.
    if (options.connectionFault != sim::ConnectionFault::none) {
        sim::ScriptPlayer listener(faultScript(options.connectionFault, options.hangTime), reportSystemError);
        return serve(listener, options.port, log, stopSignals);
    }

    sim::ServerSettings settings{options.password, options.logSecrets, options.delay, std::nullopt,
                                 std::move(*encoding)};
    // --body decides the content and --status only the code: --status 503 alone sends a page
    // headed "503", while adding --body sends the file with 503. --content-type is used only here.
    if (options.bodyFile) {
        auto body = readFile(*options.bodyFile);
        if (!body) {
            std::cerr << "relay-module-sim: cannot read --body file " << *options.bodyFile << '\n';
            return exitUsage;
        }
        settings.fixedAnswer =
            sim::FixedAnswer{options.status.value_or(200), std::move(*body), options.contentType};
    } else if (options.status) {
        settings.fixedAnswer = sim::FixedAnswer{
            *options.status, sim::htmlPage(std::to_string(*options.status)), sim::htmlContentType};
    }
    // Declared before server, which keeps references to relays and log and so must be destroyed
    // first.
    sim::RelayBank relays(startRelays);
    sim::ModuleServer server(std::move(settings), relays, log);
    return serve(server, options.port, log, stopSignals);
}
