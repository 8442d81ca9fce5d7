// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// One exchange with the module, the panel against its floors, side by side: Refresh with the document
// unchanged and with every relay changed, a relay click, Refresh against a curl process, and a request
// to a port that refuses.
#include "baselines/plain_window.h"
#include "baselines/raw_get.h"
#include "child_process.h"
#include "device/device_request.h"
#include "device/http_client.h"
#include "loopback_client.h"
#include "support/bench_options.h"
#include "support/benchmark_program.h"
#include "support/loopback_server.h"
#include "support/module_answers.h"
#include "support/paint_counter.h"
#include "support/paired_times.h"
#include "support/panel_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

using bench::RelayFaces;

// Turns a document's entries into the captions and check marks that one window is set to and the
// other is compared with. Only state 1 becomes a check mark; any other value counts as off.
RelayFaces facesOf(const bench::RelayEntries& entries) {
    RelayFaces faces;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        faces.at(i).caption = QString::fromStdString(entries.at(i).name);
        faces.at(i).state = entries.at(i).state == 1 ? Qt::Checked : Qt::Unchecked;
    }
    return faces;
}

// What the figures share: the loopback module, the closed port, the real window and the plain one.
// Each figure checks that both sides do the job, warms up, then times its A B pairs.
class ExchangeBench {
public:
    // The initialisers build on one another: the panel and the state URL need the port of the
    // running server, and both sets of faces come from the answers the server gives out. The
    // members are therefore declared in this order.
    ExchangeBench(const bench::BenchOptions& options, bench::FigureFile& figures)
        : options_(options)
        , figures_(figures)
        , server_([this](std::string_view target) { return answers_.answer(target); })
        , panel_(server_.port())
        , stateUrl_(url(server_.port(), {}))
        , refusedUrl_(url(closed_.port(), {}))
        , faces_{facesOf(answers_.entries(0)), facesOf(answers_.entries(1))}
        , switchedFaces_{facesOf(answers_.switchedEntries(false)), facesOf(answers_.switchedEntries(true))} {
        // Port 0 marks a failed bind. Without a port that refuses, the refused figure would have
        // nothing to connect to.
        if (closed_.port() == 0) {
            throw std::runtime_error(std::string("cannot bind on 127.0.0.1: ") +
                                     std::strerror(closed_.error()));
        }
        if (!bench::showAndWait(plain_)) {
            throw std::runtime_error("the plain window did not come up");
        }
    }

    [[nodiscard]] bool failed() const { return failed_; }

    // Keeps the server on document 0, so that after the first refresh every further one brings the
    // names and states the boxes already show.
    void refreshUnchanged(benchmark::State& state) {
        answers_.select(0);
        bool ok = true;
        const auto panel = [this] { panel_.refresh(); };
        // The fetch stands left of &&, so it still runs after an earlier failure and each timed
        // pass does the same work. One failure keeps ok false to the end.
        const auto baseline = [this, &ok] { ok = bench::rawGet(stateUrl_).has_value() && ok; };
        // This refresh is not counted: it may still have to change the boxes, and the paint count
        // below needs them settled.
        panel();
        if (!check(state, panelShows(0) && panel_.status() == "Success",
                   "the panel did not show the document")) {
            return;
        }
        {
            // A write that changes nothing should cost nothing: the boxes are not even repainted.
            bench::PaintCounter panelPaints(panelBoxes());
            constexpr int refreshes = 4;
            for (int i = 0; i < refreshes; ++i) {
                panel();
            }
            // The figure is the mean number of box paints per refresh: 2 paints over the 4
            // refreshes would give 0.5.
            figures_.add({"unchanged_repaints", static_cast<double>(panelPaints.paints()) / refreshes, 0, 0,
                          0, "paints", refreshes});
        }
        run(state, "refresh_unchanged", panel, baseline);
        check(state, ok && panelShows(0) && panel_.status() == "Success", "an exchange failed");
    }

    // Alternates between two documents. `next` raises the pair number and selects the server's
    // answer; the baseline and panelShows take the faces for that same number. Pair 1 shows
    // document 1, pair 2 document 0, and so on.
    void refreshChanged(benchmark::State& state) {
        std::size_t pair = 0;
        bool ok = true;
        const auto panel = [this] { panel_.refresh(); };
        const auto baseline = [this, &pair, &ok] {
            ok = bench::rawGet(stateUrl_).has_value() && ok;
            // The plain window does not read the fetched body; it is given faces prepared
            // beforehand. The baseline thus holds the fetch and the repaint, but no parsing.
            plain_.show(faces_.at(pair % 2));
            // Lets the pending repaint happen here, so that its cost falls within the baseline's
            // own time.
            bench::PanelHarness::processEvents();
        };
        const auto next = [this, &pair] { answers_.select(++pair); };
        {
            // Both sides must repaint all 16 boxes on every pair, or this measures nothing.
            bench::PaintCounter panelPaints(panelBoxes());
            bench::PaintCounter plainPaints(plainBoxes());
            for (int i = 0; i < 2; ++i) {
                next();
                panel();
                baseline();
            }
            // Two rounds over 16 boxes make 32 paints at the least on each side. panelShows also
            // makes sure the panel ended on the document selected last.
            if (!check(state, panelPaints.paints() >= 32 && plainPaints.paints() >= 32 && panelShows(pair),
                       "a changed document did not repaint every relay box")) {
                return;
            }
        }
        run(state, "refresh_changed", panel, baseline, next);
        check(state, ok && panelShows(pair) && panel_.status() == "Success", "an exchange failed");
    }

    // Each pass clicks the same relay once on either side, so the box goes on, off, on and so on.
    // Starting both windows from document 0 gives them the same first state.
    void switching(benchmark::State& state) {
        answers_.select(0);
        panel_.refresh();
        plain_.show(faces_.at(0));
        bench::PanelHarness::processEvents();
        bool ok = true;
        const auto panel = [this] { panel_.clickRelay(bench::switchedRelay); };
        const auto baseline = [this, &ok] {
            QCheckBox* box = plain_.relayBox(bench::switchedRelay - 1);
            // The click flips the box before the request is built, so the state read next is the
            // one to ask the module for.
            box->click();
            const bool on = box->checkState() == Qt::Checked;
            // Appends the command to the state URL: relay 5 switched on adds "Relay5=1". The fetch
            // comes before `&& ok` so that it is never skipped.
            ok = bench::rawGet(stateUrl_ + "Relay" + std::to_string(bench::switchedRelay) + "=" +
                               (on ? "1" : "0"))
                     .has_value() &&
                 ok;
            // Index 1 holds the faces with the relay on, index 0 those with it off, in the order
            // the constructor filled them.
            plain_.show(switchedFaces_.at(on ? 1 : 0));
            bench::PanelHarness::processEvents();
        };
        {
            bench::PaintCounter panelPaints(panelBoxes());
            bench::PaintCounter plainPaints(plainBoxes());
            panel();
            baseline();
            // One click must leave the box checked, which holds only if document 0 has this relay
            // off. The panel's state is read back from the box, not assumed from the click.
            const bool on = panel_.relayBox(bench::switchedRelay)->checkState() == Qt::Checked;
            if (!check(state,
                       on && panelPaints.paints() >= 1 && plainPaints.paints() >= 1 &&
                           panel_.status() == "Success",
                       "a relay click did not switch and repaint the box")) {
                return;
            }
        }
        run(state, "switching", panel, baseline);
        check(state, ok && panel_.status() == "Success", "an exchange failed");
    }

    // The baseline starts a new curl process for every pass, so it includes process start and exit
    // as well as the fetch. The panel's side is an ordinary refresh in the running program.
    void commandLine(benchmark::State& state) {
        answers_.select(0);
        bool ok = true;
        const auto panel = [this] { panel_.refresh(); };
        const auto baseline = [this, &ok] {
            const support::Finished curl =
                support::runToEnd(QStringLiteral("curl"),
                                  {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                   QString::fromStdString(stateUrl_)},
                                  std::chrono::seconds(10));
            // The body goes to /dev/null, so the exit code alone tells whether curl got its
            // answer.
            ok = curl.exitCode == 0 && ok;
        };
        // An untimed first run, so that a missing or failing curl program ends this benchmark with
        // a message before any pair is timed.
        baseline();
        if (!check(state, ok, "the curl program could not fetch the document")) {
            return;
        }
        run(state, "command_line", panel, baseline);
        check(state, ok && panelShows(0) && panel_.status() == "Success", "an exchange failed");
    }

    // Here failure is the expected result, so the tests are turned round: ok stays true while the
    // panel's request returns an empty body and rawGet returns nullopt.
    void refused(benchmark::State& state) {
        const device::DeviceSettings settings{"127.0.0.1", std::to_string(closed_.port()), "relay"};
        bool ok = true;
        const auto panel = [this, &settings, &ok] {
            // Calls the request function directly with settings for the closed port, as the
            // panel's own refresh goes to the server. Passing the panel's window lets the final
            // check find "Error" in its status.
            ok = device::httpRequest(settings, {}, panel_.window()).isEmpty() && ok;
        };
        const auto baseline = [this, &ok] { ok = !bench::rawGet(refusedUrl_).has_value() && ok; };
        panel();
        run(state, "refused", panel, baseline);
        check(state, ok && panel_.status() == "Error", "a request to the closed port did not fail");
    }

private:
    // The result ends in "&", so a caller can append a relay command to it directly. An empty
    // param gives the plain state request.
    static std::string url(std::uint16_t port, std::string_view param) {
        return "http://127.0.0.1:" + std::to_string(port) + "/current_state.xml?pw=relay&" +
               std::string(param);
    }

    template <typename Panel, typename Baseline, typename Between = bench::NothingBetween>
    void run(benchmark::State& state, const std::string& key, Panel& panel, Baseline& baseline,
             Between between = {}) {
        // No more warm-up pairs than timed ones.
        const std::size_t warmUpPairs =
            std::min<std::size_t>(options_.warmUpPairs, static_cast<std::size_t>(state.max_iterations));
        // state.max_iterations is the fixed count set at registration, so 50 requested warm-up
        // pairs shrink to 20 when only 20 are timed.
        const bench::Figure figure = bench::timePairs(state, key, warmUpPairs, panel, baseline, between);
        state.counters["panel_p99_us"] = figure.panelP99;
        state.counters["base_p99_us"] = figure.baselineP99;
        figures_.add(figure);
    }

    // Records a failure twice: in the benchmark's own report and in failed_, which decides the
    // exit code. SkipWithError does not leave the calling function, so a caller that must not go
    // on to the timing has to return when this gives false.
    bool check(benchmark::State& state, bool condition, const char* message) {
        if (!condition) {
            failed_ = true;
            state.SkipWithError(message);
        }
        return condition;
    }

    // Every relay box of the panel shows the document's names and states.
    [[nodiscard]] bool panelShows(std::size_t document) const {
        // Takes a running pair number as well as a document index: pair 7 means document 1.
        const RelayFaces& faces = faces_.at(document % 2);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            // Relay numbers start at 1 and the faces at 0, so face 0 belongs to relay 1.
            const QCheckBox* box = panel_.relayBox(static_cast<int>(i) + 1);
            if (box->text() != faces.at(i).caption || box->checkState() != faces.at(i).state) {
                return false;
            }
        }
        return true;
    }

    // Goes by relay number, whereas plainBoxes goes by array index; both end up with one widget
    // per relay.
    [[nodiscard]] std::vector<QWidget*> panelBoxes() const {
        std::vector<QWidget*> boxes;
        for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
            boxes.push_back(panel_.relayBox(relay));
        }
        return boxes;
    }

    [[nodiscard]] std::vector<QWidget*> plainBoxes() const {
        std::vector<QWidget*> boxes;
        for (std::size_t i = 0; i < device::relayCount; ++i) {
            boxes.push_back(plain_.relayBox(i));
        }
        return boxes;
    }

    // Held by reference: the options and the figure file must outlive this object, as they do in
    // runBenchmarks.
    const bench::BenchOptions& options_;
    bench::FigureFile& figures_;
    // Declared before the server, whose callback reads it, so that it is built earlier and
    // destroyed later than the server.
    bench::ModuleAnswers answers_;
    bench::LoopbackServer server_;
    support::ClosedPort closed_;
    bench::PanelHarness panel_;
    bench::PlainWindow plain_;
    std::string stateUrl_;
    std::string refusedUrl_;
    std::array<RelayFaces, 2> faces_;
    std::array<RelayFaces, 2> switchedFaces_;
    // Set by check and never cleared, so one failed benchmark makes the whole run fail even if
    // later ones pass.
    bool failed_ = false;
};

// Everything after the options: a window or server that cannot be set up ends the run with an
// exception, which main reports.
int runBenchmarks(const bench::BenchOptions& options, char** argv) {
    // Qt gets the program name alone. QApplication keeps a reference to this count, so the
    // variable must live as long as the application does.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const device::CurlGlobal curl;
    bench::FigureFile figures;
    // Built after Qt and libcurl, since it creates windows and sends requests, and destroyed
    // before either of them.
    ExchangeBench exchange(options, figures);

    const auto pairs = static_cast<benchmark::IterationCount>(options.pairs);
    const auto processPairs = static_cast<benchmark::IterationCount>(options.processPairs);
    const auto add = [](const char* name, auto member, benchmark::IterationCount count,
                        ExchangeBench& target) {
        // The lambda copies the member pointer but refers to the one ExchangeBench, which must
        // still exist when the benchmarks run. A fixed iteration count replaces the library's own
        // search for one. Real time is reported because much of an exchange is waiting, which CPU
        // time leaves out.
        benchmark::RegisterBenchmark(name,
                                     [member, &target](benchmark::State& state) { (target.*member)(state); })
            ->Iterations(count)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    add("refresh_unchanged", &ExchangeBench::refreshUnchanged, pairs, exchange);
    add("refresh_changed", &ExchangeBench::refreshChanged, pairs, exchange);
    add("switching", &ExchangeBench::switching, pairs, exchange);
    add("refused", &ExchangeBench::refused, pairs, exchange);
    // Uses its own pair count, because each pass here starts a process.
    add("command_line", &ExchangeBench::commandLine, processPairs, exchange);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The figures are written even when a check has failed; the exit code then still reports the
    // failure.
    if (!options.figuresPath.empty() && !figures.write(options.figuresPath)) {
        std::cerr << "cannot write " << options.figuresPath << '\n';
        return 1;
    }
    return exchange.failed() ? 1 : 0;
}
} // namespace

int main(int argc, char** argv) {
    // The figures are defined on the offscreen platform, with requests going straight to 127.0.0.1.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::dropProxySettings();
    // Arguments that are not accepted end with code 2, which sets them apart from a failed run's
    // 1.
    const auto options = bench::takeBenchmarkArguments(argc, argv);
    if (!options) {
        return 2;
    }
    try {
        return runBenchmarks(*options, argv);
    } catch (const std::exception& error) {
        std::cerr << "bench-exchange: " << error.what() << '\n';
        return 1;
    }
}
