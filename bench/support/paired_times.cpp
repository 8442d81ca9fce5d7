// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "paired_times.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace bench {
namespace {

// Condenses paired timings into medians and 99th percentiles and writes finished figures as
// tab-separated lines. Each side is summarised separately, so the two medians may come from
// different pairs. An empty sample set gives zeros.
struct Summary {
    double median = 0;
    double p99 = 0; // nearest rank
};

Summary summarize(std::vector<double> samples) {
    if (samples.empty()) {
        return {};
    }
    // Sorts the by-value copy, so the recorded samples keep their order.
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    Summary summary;
    summary.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // Ranks count from 1: 250 samples give ceil(247.5) = 248, hence index 247. Below 100 samples
    // this is the largest one.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
    summary.p99 = samples[std::clamp<std::size_t>(rank, 1, n) - 1];
    return summary;
}

} // namespace

PairedTimes::PairedTimes(std::size_t expectedPairs) {
    panel_.reserve(expectedPairs);
    baseline_.reserve(expectedPairs);
}

Figure PairedTimes::figure(std::string key) const {
    const Summary panel = summarize(panel_);
    const Summary baseline = summarize(baseline_);
    return {std::move(key), panel.median, baseline.median, panel.p99, baseline.p99, "us", panel_.size()};
}

bool FigureFile::write(const std::string& path) const {
    std::ofstream file(path, std::ios::trunc);
    for (const Figure& f : figures_) {
        file << f.key << '\t' << f.panelMedian << '\t' << f.baselineMedian << '\t' << f.panelP99 << '\t'
             << f.baselineP99 << '\t' << f.unit << '\t' << f.samples << '\n';
    }
    // A failed open leaves the stream in a failed state, so the loop writes nothing and this
    // returns false.
    return static_cast<bool>(file);
}

} // namespace bench
