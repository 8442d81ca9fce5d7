// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// One side of "Refresh, document unchanged" in a loop, for callgrind: only the loop on this thread is
// counted (run with --collect-atstart=no), so the loopback server's thread and the start-up stay out.
//   bench-refresh-instructions panel|baseline ITERATIONS
#include "baselines/raw_get.h"
#include "device/http_client.h"
#include "support/bench_options.h"
#include "support/loopback_server.h"
#include "support/module_answers.h"
#include "support/panel_harness.h"

#include <QApplication>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_TOGGLE_COLLECT() ((void)0)
#endif

namespace {

constexpr int warmUpIterations = 20;

// warmUpIterations uncounted calls, then `count` calls counted, on this thread only.
template <typename Action> void countedLoop(int count, Action&& action) {
    for (int i = 0; i < warmUpIterations; ++i) {
        action();
    }
    BENCH_TOGGLE_COLLECT();
    for (int i = 0; i < count; ++i) {
        action();
    }
    BENCH_TOGGLE_COLLECT();
}

// The loop itself; a window or server that cannot be set up throws, which main reports.
int countRefreshes(std::string_view side, int iterations, char** argv) {
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const device::CurlGlobal curl;
    bench::ModuleAnswers answers;
    const bench::LoopbackServer server(
        [&answers](std::string_view target) { return answers.answer(target); });

    bool ok = true;
    if (side == "panel") {
        bench::PanelHarness panel(server.port());
        countedLoop(iterations, [&panel] { panel.refresh(); });
        ok = panel.status() == "Success";
    } else {
        const std::string url =
            "http://127.0.0.1:" + std::to_string(server.port()) + "/current_state.xml?pw=relay&";
        countedLoop(iterations, [&url, &ok] { ok = bench::rawGet(url).has_value() && ok; });
    }
    const auto expected = static_cast<std::uint64_t>(iterations) + warmUpIterations;
    if (!ok || server.answered() != expected) {
        std::cerr << "refreshes failed: " << server.answered() << " of " << expected << " answered\n";
        return 1;
    }
    std::cout << side << ": " << iterations << " refreshes counted\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view side = argc == 3 ? argv[1] : "";
    int iterations = 0;
    const std::string_view count = argc == 3 ? argv[2] : "";
    const auto parsed = std::from_chars(count.data(), count.data() + count.size(), iterations);
    if ((side != "panel" && side != "baseline") || parsed.ec != std::errc{} || iterations <= 0) {
        std::cerr << "usage: " << argv[0] << " panel|baseline ITERATIONS\n";
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::dropProxySettings();
    try {
        return countRefreshes(side, iterations, argv);
    } catch (const std::exception& error) {
        std::cerr << "bench-refresh-instructions: " << error.what() << '\n';
        return 1;
    }
}
