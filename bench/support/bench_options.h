// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace bench {

// The options that the benchmark programs share; Google Benchmark's own --benchmark_* flags pass
// through untouched.
struct BenchOptions {
    std::size_t pairs = 1000;       // timed A B pairs of an in-process figure
    std::size_t processPairs = 100; // pairs whose baseline starts a process
    std::size_t warmUpPairs = 20;   // untimed pairs before each figure
    std::string figuresPath;        // where the figures go as tab-separated lines; none when empty
};

// Takes --pairs=N, --process-pairs=N, --warm-up=N and --figures=PATH out of argv; nullopt for a bad
// value.
[[nodiscard]] std::optional<BenchOptions> takeOptions(int& argc, char** argv);
[[nodiscard]] std::string optionsHelp(const char* program);

// The exchanges measured go straight to 127.0.0.1, whatever proxy the environment names.
void dropProxySettings();

} // namespace bench
