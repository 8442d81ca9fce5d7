// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

// What the programs on Google Benchmark share: their command line, and the loop that warms a figure
// up and times its A B pairs. Header-only, so that bench_support itself needs no Google Benchmark.

#include "support/bench_options.h"
#include "support/paired_times.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace bench {

// Our options first, then Google Benchmark's own flags. nullopt, with the help or Google Benchmark's
// complaint printed, when the program is to end with status 2.
inline std::optional<BenchOptions> takeBenchmarkArguments(int& argc, char** argv) {
    auto options = takeOptions(argc, argv);
    if (!options) {
        std::cerr << optionsHelp(argv[0]);
        return std::nullopt;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return std::nullopt;
    }
    return options;
}

// A figure whose pairs need nothing done between them.
struct NothingBetween {
    void operator()() const {}
};

// warmUpPairs untimed pairs, then one timed pair per iteration of state, between() before every pair,
// warm-up ones included. Sets the median and ratio counters and returns the figure.
template <typename Panel, typename Baseline, typename Between = NothingBetween>
Figure timePairs(benchmark::State& state, std::string key, std::size_t warmUpPairs, Panel& panel,
                 Baseline& baseline, Between between = {}) {
    for (std::size_t i = 0; i < warmUpPairs; ++i) {
        between();
        panel();
        baseline();
    }
    PairedTimes times(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        between();
        times.measure(panel, baseline);
    }
    Figure figure = times.figure(std::move(key));
    state.counters["panel_us"] = figure.panelMedian;
    state.counters["base_us"] = figure.baselineMedian;
    state.counters["ratio"] = figure.baselineMedian > 0 ? figure.panelMedian / figure.baselineMedian : 0;
    return figure;
}

} // namespace bench
