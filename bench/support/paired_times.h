// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// One row of the results: both sides' medians and 99th percentiles in one unit.
struct Figure {
    std::string key;
    double panelMedian = 0;
    double baselineMedian = 0;
    double panelP99 = 0;
    double baselineP99 = 0;
    std::string unit;
    std::size_t samples = 0;
};

// Times the panel and its baseline alternately, A B A B, so that both see the same machine: on a
// shared machine the load drifts, and only what is measured side by side compares.
class PairedTimes {
public:
    explicit PairedTimes(std::size_t expectedPairs);

    template <typename Panel, typename Baseline> void measure(Panel&& panel, Baseline&& baseline) {
        const auto start = Clock::now();
        panel();
        const auto middle = Clock::now();
        baseline();
        const auto end = Clock::now();
        panel_.push_back(microseconds(middle - start));
        baseline_.push_back(microseconds(end - middle));
    }

    [[nodiscard]] Figure figure(std::string key) const;

private:
    using Clock = std::chrono::steady_clock;
    static double microseconds(Clock::duration elapsed) {
        return std::chrono::duration<double, std::micro>(elapsed).count();
    }

    std::vector<double> panel_;
    std::vector<double> baseline_;
};

// The figures of one program, written as tab-separated lines for scripts/bench:
// key, panel median, baseline median, panel p99, baseline p99, unit, samples.
class FigureFile {
public:
    void add(Figure figure) { figures_.push_back(std::move(figure)); }
    // False when the file cannot be written.
    [[nodiscard]] bool write(const std::string& path) const;

private:
    std::vector<Figure> figures_;
};

} // namespace bench
