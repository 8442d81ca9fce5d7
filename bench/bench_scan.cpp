// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Reading a state document: the panel's decoding and full 16-relay scan against decoding and a plain
// forward search for the same markers, on a 2 KB and a 32 KB document; and the panel's decoding alone
// against a hand-written UTF-8 decoder on the 2 KB one.
#include "baselines/plain_scan.h"
#include "baselines/plain_utf8.h"
#include "device/body_decoding.h"
#include "device/state_scanner.h"
#include "document_text.h"
#include "support/bench_options.h"
#include "support/benchmark_program.h"
#include "support/paired_times.h"
#include "support/state_documents.h"

#include <array>
#include <benchmark/benchmark.h>
#include <iostream>

namespace {

using support::codePoints;

constexpr std::string_view contentType = "text/xml; charset=utf-8";

// What the update pass does with a document short of writing to the window: decode it, then scan
// relays 1 … 16 in order, handing each name and state on as it comes. False when the scan fails.
template <typename Sink> bool panelScan(std::string_view bytes, Sink&& sink) {
    const auto text = device::decodeBody(bytes, contentType);
    if (!text) {
        return false;
    }
    device::StateScanner scanner(*text);
    for (device::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const auto name = scanner.scanName(relay);
        if (!name) {
            return false;
        }
        const auto state = scanner.scanState();
        if (!state) {
            return false;
        }
        sink(*name, *state);
    }
    return true;
}

// Both sides must find every relay's name and state, or the figure measures a failure.
bool bothRead(const std::string& document) {
    const bench::RelayEntries entries = bench::firstEntries();
    std::vector<support::RelayFace> panel;
    const bool panelRead = panelScan(document, [&panel](QStringView name, std::int16_t state) {
        panel.push_back({name.toString().toStdU32String(), state});
    });
    std::u32string text;
    const auto plain = bench::plainScan(document, text);
    if (!panelRead || panel.size() != entries.size() || !plain) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::u32string expected = codePoints(entries.at(i).name);
        if (panel.at(i).name != expected || panel.at(i).state != entries.at(i).state ||
            plain->at(i).name != expected || plain->at(i).state != entries.at(i).state) {
            return false;
        }
    }
    return true;
}

// Both decoders must give the same text, or the figure compares different work.
bool bothDecode(const std::string& document) {
    const auto decoded = device::decodeBody(document, contentType);
    std::u32string plain;
    return decoded && bench::decodeUtf8(document, plain) && decoded->toStdU32String() == plain;
}

void scanOnPanel(const std::string& document) {
    benchmark::DoNotOptimize(panelScan(document, [](QStringView name, std::int16_t relayState) {
        benchmark::DoNotOptimize(name.data());
        benchmark::DoNotOptimize(relayState);
    }));
}

void scanPlainly(const std::string& document) {
    // A fresh buffer per document, as each answer that arrives needs one.
    std::u32string text;
    benchmark::DoNotOptimize(bench::plainScan(document, text));
    benchmark::DoNotOptimize(text);
}

void decodeOnPanel(const std::string& document) {
    benchmark::DoNotOptimize(device::decodeBody(document, contentType));
}

void decodePlainly(const std::string& document) {
    std::u32string text;
    benchmark::DoNotOptimize(bench::decodeUtf8(document, text));
    benchmark::DoNotOptimize(text);
}

// A figure: a document of `bytes` bytes, the check that both sides do the same work on it, and the
// two sides.
struct DocumentFigure {
    const char* key;
    std::size_t bytes;
    bool (*agree)(const std::string&);
    void (*panel)(const std::string&);
    void (*baseline)(const std::string&);
};
constexpr std::size_t kib = 1024;
constexpr std::array documentFigures{
    DocumentFigure{"scan_2k", 2 * kib, bothRead, scanOnPanel, scanPlainly},
    DocumentFigure{"scan_32k", 32 * kib, bothRead, scanOnPanel, scanPlainly},
    DocumentFigure{"decode_2k", 2 * kib, bothDecode, decodeOnPanel, decodePlainly},
};

} // namespace

int main(int argc, char** argv) {
    const auto options = bench::takeBenchmarkArguments(argc, argv);
    if (!options) {
        return 2;
    }
    bench::FigureFile figures;
    bool failed = false;
    for (const DocumentFigure& figure : documentFigures) {
        const auto measure = [figure, &options, &figures, &failed](benchmark::State& state) {
            const std::string document = bench::stateDocument(bench::firstEntries(), figure.bytes);
            if (document.size() != figure.bytes || !figure.agree(document)) {
                failed = true;
                state.SkipWithError("the two sides do not read the document alike");
                return;
            }
            auto panel = [&document, &figure] { figure.panel(document); };
            auto baseline = [&document, &figure] { figure.baseline(document); };
            figures.add(bench::timePairs(state, figure.key, options->warmUpPairs, panel, baseline));
        };
        benchmark::RegisterBenchmark(figure.key, measure)
            ->Iterations(static_cast<benchmark::IterationCount>(options->pairs))
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!options->figuresPath.empty() && !figures.write(options->figuresPath)) {
        std::cerr << "cannot write " << options->figuresPath << '\n';
        return 1;
    }
    return failed ? 1 : 0;
}
