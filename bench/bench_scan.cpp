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

struct ScanDocument {
    std::string_view key;
    std::size_t bytes;
};
constexpr std::array scanDocuments{ScanDocument{"scan_2k", std::size_t{2} * 1024},
                                   ScanDocument{"scan_32k", std::size_t{32} * 1024}};
constexpr ScanDocument decodeDocument{"decode_2k", std::size_t{2} * 1024};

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
bool bothRead(const std::string& document, const bench::RelayEntries& entries) {
    std::vector<std::pair<std::u32string, int>> panel;
    const bool panelRead = panelScan(document, [&panel](QStringView name, std::int16_t state) {
        panel.emplace_back(name.toString().toStdU32String(), state);
    });
    std::u32string text;
    const auto plain = bench::plainScan(document, text);
    if (!panelRead || panel.size() != entries.size() || !plain) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::u32string expected = codePoints(entries.at(i).name);
        if (panel.at(i).first != expected || panel.at(i).second != entries.at(i).state ||
            plain->at(i).name != expected || plain->at(i).state != entries.at(i).state) {
            return false;
        }
    }
    return true;
}

void scanFigure(benchmark::State& state, const std::string& key, std::size_t bytes,
                const bench::BenchOptions& options, bench::FigureFile& figures, bool& failed) {
    const bench::RelayEntries entries = bench::firstEntries();
    const std::string document = bench::stateDocument(entries, bytes);
    if (document.size() != bytes || !bothRead(document, entries)) {
        failed = true;
        state.SkipWithError("the document is not read in full by both sides");
        return;
    }
    const auto panel = [&document] {
        benchmark::DoNotOptimize(panelScan(document, [](QStringView name, std::int16_t relayState) {
            benchmark::DoNotOptimize(name.data());
            benchmark::DoNotOptimize(relayState);
        }));
    };
    const auto baseline = [&document] {
        // A fresh buffer per document, as each answer that arrives needs one.
        std::u32string text;
        benchmark::DoNotOptimize(bench::plainScan(document, text));
        benchmark::DoNotOptimize(text);
    };
    figures.add(bench::timePairs(state, key, options.warmUpPairs, panel, baseline));
}

// Both decoders must give the same text, or the figure compares different work.
void decodeFigure(benchmark::State& state, const bench::BenchOptions& options, bench::FigureFile& figures,
                  bool& failed) {
    const std::string document = bench::stateDocument(bench::firstEntries(), decodeDocument.bytes);
    const auto decoded = device::decodeBody(document, contentType);
    std::u32string plain;
    if (document.size() != decodeDocument.bytes || !decoded || !bench::decodeUtf8(document, plain) ||
        decoded->toStdU32String() != plain) {
        failed = true;
        state.SkipWithError("the two decoders do not agree on the document");
        return;
    }
    const auto panel = [&document] { benchmark::DoNotOptimize(device::decodeBody(document, contentType)); };
    const auto baseline = [&document] {
        std::u32string text;
        benchmark::DoNotOptimize(bench::decodeUtf8(document, text));
        benchmark::DoNotOptimize(text);
    };
    figures.add(
        bench::timePairs(state, std::string(decodeDocument.key), options.warmUpPairs, panel, baseline));
}

} // namespace

int main(int argc, char** argv) {
    const auto options = bench::takeBenchmarkArguments(argc, argv);
    if (!options) {
        return 2;
    }
    bench::FigureFile figures;
    bool failed = false;
    const auto pairs = static_cast<benchmark::IterationCount>(options->pairs);
    for (const ScanDocument& scan : scanDocuments) {
        benchmark::RegisterBenchmark(scan.key.data(),
                                     [scan, &options, &figures, &failed](benchmark::State& state) {
                                         scanFigure(state, std::string(scan.key), scan.bytes, *options,
                                                    figures, failed);
                                     })
            ->Iterations(pairs)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(decodeDocument.key.data(),
                                 [&options, &figures, &failed](benchmark::State& state) {
                                     decodeFigure(state, *options, figures, failed);
                                 })
        ->Iterations(pairs)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!options->figuresPath.empty() && !figures.write(options->figuresPath)) {
        std::cerr << "cannot write " << options->figuresPath << '\n';
        return 1;
    }
    return failed ? 1 : 0;
}
