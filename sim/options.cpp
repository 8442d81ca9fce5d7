// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>

namespace sim {
namespace {

// Turns the command line into SimOptions and writes the help text. Two tables map option names to
// setters, one for options that take a value and one for flags; parseCommandLine walks the
// arguments once, looks each name up and lets its setter change the options. Setters check values
// through the small parsers here and return an error message, or nullopt on success. The first
// error ends the parse, so options come back only when every argument was accepted. To add an
// option, add a table entry and its help lines.
template <typename Number> std::optional<Number> parseNumber(std::string_view text, Number low, Number high) {
    Number value{};
    const char* end = text.data() + text.size();
    // The end goes with the start, which the check does not see.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: from_chars stops at the first character that does not
    // fit, so "80x" leaves last short of end. It also takes no leading space or "+", and reports a
    // value too large for Number, such as 65536 for a 16-bit port, as an error instead of wrapping
    // it.
    if (text.empty() || error != std::errc{} || last != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// "N=TEXT" with N a relay number: the relay's slot and the text after the first "=".
std::optional<std::pair<std::size_t, std::string_view>> parseRelayAssignment(std::string_view text) {
    // Only the first "=" splits, so "3=a=b" gives relay 3 the text "a=b", and "3=" gives it an
    // empty text. "=x" fails below, as its number is empty.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto relay = parseNumber<int>(text.substr(0, equals), 1, relayCount);
    if (!relay) {
        return std::nullopt;
    }
    // Relay numbers start at 1 and slots at 0. The text is still a view into the argument, so a
    // setter that keeps it must copy it.
    return std::pair{static_cast<std::size_t>(*relay - 1), text.substr(equals + 1)};
}

// An encoding name as XML's declaration allows it, which also keeps it a plain token in Content-Type and
// rules out iconv's "//TRANSLIT" and "//IGNORE" suffixes, which would serve replaced characters.
bool isEncodingName(std::string_view name) {
    // Compares ASCII ranges itself, so the result does not depend on the locale.
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto rest = [&letter](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    };
    // The empty test comes first because front() needs a character. "UTF-16" passes; "8859-1"
    // fails on its first character and "UTF-8//IGNORE" on the slash.
    return !name.empty() && letter(name.front()) && std::all_of(name.begin() + 1, name.end(), rest);
}

// One option's effect on the options; an error message when its value is unusable.
using ValueSetter = std::function<std::optional<std::string>(SimOptions&, std::string_view)>;
using FlagSetter = std::function<void(SimOptions&)>;

// An option that takes a whole number of milliseconds into one of the durations.
ValueSetter millisecondsOption(std::string_view name, std::chrono::milliseconds SimOptions::*duration) {
    // The setter lives in a static table, long after this call, so it owns its error text instead
    // of keeping the name view. The pointer to member lets one lambda serve both delay and
    // hangTime.
    return [error = std::string(name) + " needs a number of milliseconds",
            duration](SimOptions& o, std::string_view v) -> std::optional<std::string> {
        // Zero is allowed; a negative number parses but fails the lower bound.
        const auto ms = parseNumber<int>(v, 0, std::numeric_limits<int>::max());
        if (!ms) {
            return error;
        }
        o.*duration = std::chrono::milliseconds(*ms);
        return std::nullopt;
    };
}

// Built on the first call and shared afterwards; the keys are views of string literals, which last
// as long as the program. A setter overwrites what an earlier use of its option stored, so the
// last one wins, though --name and --state do so per relay: "--state 2=1 --state 5=1" switches
// both on.
const std::map<std::string_view, ValueSetter>& valueOptions() {
    static const std::map<std::string_view, ValueSetter> table{
        {"--port",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             // Parsed directly as 16 bits, so the value needs no narrowing. 0 passes and leaves
             // the choice of port to the system.
             const auto port = parseNumber<std::uint16_t>(v, 0, std::numeric_limits<std::uint16_t>::max());
             if (!port) {
                 return "--port needs a number from 0 to 65535";
             }
             o.port = *port;
             return std::nullopt;
         }},
        {"--password",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             o.password = v;
             return std::nullopt;
         }},
        {"--name",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             const auto assignment = parseRelayAssignment(v);
             if (!assignment) {
                 return "--name needs N=TEXT with N from 1 to 16";
             }
             o.names.at(assignment->first) = std::string(assignment->second);
             return std::nullopt;
         }},
        {"--state",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             const auto assignment = parseRelayAssignment(v);
             // Just "0" and "1" will do: "4=1" sets slot 3 to on, while "4=on", "4=01" and "4="
             // are refused.
             if (!assignment || (assignment->second != "0" && assignment->second != "1")) {
                 return "--state needs N=0 or N=1 with N from 1 to 16";
             }
             o.states.at(assignment->first) = assignment->second == "1";
             return std::nullopt;
         }},
        {"--charset",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             // Checks only the name's form; main finds out later whether iconv knows it and
             // whether it can hold the relay names.
             if (!isEncodingName(v)) {
                 return "--charset needs a name of letters, digits, '.', '_' and '-', starting with a letter";
             }
             o.charset = std::string(v);
             return std::nullopt;
         }},
        {"--delay-ms", millisecondsOption("--delay-ms", &SimOptions::delay)},
        {"--status",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             const auto code = parseNumber<int>(v, 200, 599);
             if (!code) {
                 return "--status needs an HTTP status code from 200 to 599";
             }
             o.status = code;
             return std::nullopt;
         }},
        {"--body",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             // Keeps the path alone. The file is read in main, so a missing one is reported there,
             // after the whole command line has parsed.
             o.bodyFile = std::string(v);
             return std::nullopt;
         }},
        {"--content-type",
         [](SimOptions& o, std::string_view v) -> std::optional<std::string> {
             o.contentType = v;
             return std::nullopt;
         }},
        {"--hang-ms", millisecondsOption("--hang-ms", &SimOptions::hangTime)},
    };
    return table;
}

// --hang and --close write the same field, so the later one would silently win; parseCommandLine
// therefore notes each one separately.
const std::map<std::string_view, FlagSetter>& flagOptions() {
    static const std::map<std::string_view, FlagSetter> table{
        {"--log-secrets", [](SimOptions& o) { o.logSecrets = true; }},
        {"--hang", [](SimOptions& o) { o.connectionFault = ConnectionFault::hang; }},
        {"--close", [](SimOptions& o) { o.connectionFault = ConnectionFault::close; }},
    };
    return table;
}

// "-x" and "--x" are meant as options; a bare word, or "-" alone, is not.
bool looksLikeOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

// Empty options with both show flags unset is how main recognises an error.
CommandLine failure(std::string message) {
    return CommandLine{std::nullopt, false, std::move(message)};
}

// The relays' names unless --name gives others, one numbered line each.
std::string defaultNamesText() {
    std::string text = "Relay names unless --name gives others:\n";
    for (std::size_t i = 0; i < defaultRelayNames().size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // Pads the number to four columns: three spaces before "7", two before "16". The
        // subtraction is unsigned, so a number of more than four digits would wrap it.
        text.append(4 - number.size(), ' ').append(number).append(" ").append(defaultRelayNames().at(i));
        text += '\n';
    }
    return text;
}

} // namespace

// Works from left to right and returns at the first help or version request or error. So "--help
// --bogus" shows the help, while "--bogus --help" reports the unknown option. Fields that no
// argument touches keep the defaults of SimOptions, apart from the password, whose default the
// caller passes in.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments, std::string defaultPassword) {
    SimOptions options;
    options.password = std::move(defaultPassword);
    bool sawHang = false;
    bool sawClose = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        if (name == "--help" || name == "-h") {
            return CommandLine{std::nullopt, true, {}};
        }
        if (name == "--version") {
            return CommandLine{std::nullopt, false, {}, true};
        }
        if (!looksLikeOption(name)) {
            return failure("unexpected argument: " + std::string(name));
        }
        // Looked up before any split at "=", so a flag takes no value: "--hang=1" is not found
        // here, is split below, and ends as an unknown option.
        if (const auto flag = flagOptions().find(name); flag != flagOptions().end()) {
            flag->second(options);
            sawHang = sawHang || name == "--hang";
            sawClose = sawClose || name == "--close";
            continue;
        }
        // Both "--option value" and "--option=value".
        std::optional<std::string_view> value;
        // Splits at the first "=" only, so "--name=3=Pump" leaves "3=Pump" for the setter to split
        // again. "--password=" gives an empty value, which is not the same as a missing one.
        // Arguments with a single dash are not split.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
            // Shows arguments[i] rather than name, which may have lost its "=value" part.
            return failure("unknown option: " + std::string(arguments[i]));
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                return failure(std::string(name) + " needs a value");
            }
            // Takes the next argument as it stands, even if it looks like an option: "--password
            // --hang" sets the password to "--hang". Advancing i keeps the loop from reading it
            // again.
            value = arguments[++i];
        }
        if (auto error = option->second(options, *value)) {
            return failure(std::move(*error));
        }
    }
    // Checked after the loop, so the order of the two does not matter; a help or version request
    // has returned before this.
    if (sawHang && sawClose) {
        return failure("--hang and --close exclude each other");
    }
    return CommandLine{std::move(options), false, {}};
}

// The password is made a std::string because a string literal and a string_view cannot be joined
// with +. The list of names comes from defaultNamesText, so it follows defaultRelayNames, but the
// option lines and their defaults are plain text to be kept in step by hand.
std::string helpText(std::string_view defaultPassword) {
    return "Usage: relay-module-sim [OPTION]...\n"
           "Stands in for the 16-relay network module: serves its state document over HTTP on 127.0.0.1.\n"
           "\n"
           "GET /current_state.xml?pw=PASSWORD[&RelayN=0|1]... switches the named relays (N 1..16; other\n"
           "values and keys are ignored) and answers with the state document. A wrong or missing password\n"
           "gets 401, any other path 404, any other method 405.\n"
           "\n"
           "Prints \"listening on 127.0.0.1:PORT\" first, then one line per request, naming the client by\n"
           "the address and port it connected from:\n"
           "  ADDRESS:PORT METHOD TARGET      e.g. 127.0.0.1:54321 GET /current_state.xml?pw=***&\n"
           "Unless --log-secrets is given, *** stands for the value of each key that decodes to pw, and\n"
           "for the fields after it up to the next pw or RelayN key, where the rest of a password that\n"
           "holds \"&\" goes. --hang and --close print nothing per connection.\n"
           "\n"
           "Options:\n"
           "  --port N            TCP port to listen on (default 6363; 0 picks a free one)\n"
           "  --password TEXT     password expected in the pw query key (default \"" +
           std::string(defaultPassword) +
           "\")\n"
           "  --name N=TEXT       name of relay N (repeatable; the defaults are listed below)\n"
           "  --state N=0|1       initial state of relay N (repeatable; default all 0)\n"
           "  --log-secrets       log request targets as they came, without masking the pw value\n"
           "  --charset NAME      serve the state document in character set NAME, one iconv knows\n"
           "                      (ISO-8859-1, windows-1252, KOI8-R, UTF-16 with its byte-order mark...),\n"
           "                      labelled NAME in its Content-Type and its XML declaration. An unknown\n"
           "                      NAME, or a relay name NAME cannot represent, stops the simulator at\n"
           "                      start with exit code 2. Error pages and --body answers are not\n"
           "                      converted. Default: UTF-8, labelled utf-8\n"
           "  --help, -h          show this text and exit\n"
           "  --version           show the version and exit\n"
           "\n"
           "Fault modes, for tests:\n"
           "  --delay-ms N        wait N milliseconds before answering each request\n"
           "  --status CODE       answer every request (any path, method or password) with status CODE\n"
           "                      (200..599) and a short HTML page; no relay is switched\n"
           "  --body FILE         answer every request with FILE's bytes as the body (status 200 unless\n"
           "                      --status is given); no relay is switched\n"
           "  --content-type TEXT Content-Type sent with --body (default \"text/xml; charset=utf-8\")\n"
           "  --hang              accept connections but never read or answer; each one is closed after\n"
           "                      --hang-ms or when the program stops\n"
           "  --hang-ms N         how long --hang holds a connection (default 60000)\n"
           "  --close             accept each connection and close it at once, unread\n"
           "\n" +
           defaultNamesText() +
           "\n"
           "Every connection has a thread of its own: silent or slow clients keep no request waiting.\n"
           "Stops at once on SIGINT or SIGTERM, ending every open connection, with exit code 0.\n"
           "Exit code 2 for an unknown option, a bad value or an argument that is not an option\n"
           "(\"unexpected argument: WORD\"); 1 when the port cannot be bound (\"cannot listen on\n"
           "127.0.0.1:PORT: REASON\" on stderr, REASON the system's).\n";
}

} // namespace sim
