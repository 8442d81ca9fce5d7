// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "bench_options.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace bench {
namespace {

// Takes the benchmark programs' own options out of the command line and leaves the rest in place
// for the parser that runs next. takeOptions walks the arguments once, passes numeric values
// through this strict parser, which refuses trailing text, overflow and zero ("20x" and "0" both
// fail), and closes the gaps in argv as it goes. It must therefore run before anything else
// interprets argc and argv.
std::optional<std::size_t> count(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<BenchOptions> takeOptions(int& argc, char** argv) {
    BenchOptions options;
    // Starts at 1 to keep the program name. kept never exceeds i, so compacting overwrites no
    // argument still to be read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto value = [&argument](std::string_view prefix) -> std::optional<std::string_view> {
            if (argument.substr(0, prefix.size()) == prefix) {
                return argument.substr(prefix.size());
            }
            return std::nullopt;
        };
        const std::array<std::pair<std::string_view, std::size_t*>, 3> counts{{
            {"--pairs=", &options.pairs},
            {"--process-pairs=", &options.processPairs},
            {"--warm-up=", &options.warmUpPairs},
        }};
        bool taken = false;
        for (const auto& [prefix, target] : counts) {
            if (const auto text = value(prefix)) {
                const auto parsed = count(*text);
                if (!parsed) {
                    // argc is unchanged here although argv may be partly compacted; argv[0] is
                    // intact for the usage text.
                    return std::nullopt;
                }
                *target = *parsed;
                taken = true;
            }
        }
        if (const auto path = value("--figures=")) {
            options.figuresPath = std::string(*path);
            taken = true;
        }
        if (!taken) {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Keeps argv null-terminated: "prog --pairs=5 --x" becomes "prog --x" with argc 2.
    argv[argc] = nullptr;
    return options;
}

std::string optionsHelp(const char* program) {
    return std::string("usage: ") + program +
           " [--pairs=N] [--process-pairs=N] [--warm-up=N] [--figures=PATH] [--benchmark_...]\n";
}

void dropProxySettings() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
}

} // namespace bench
