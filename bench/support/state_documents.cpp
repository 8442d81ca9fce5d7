// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "state_documents.h"

#include "sim/base/state_document.h"

#include <vector>

namespace bench {
namespace {

// The simulator's default names, in order or reversed: all sixteen differ, so every relay's name
// changes between the two orders.
RelayEntries entries(bool reversed, int firstState) {
    RelayEntries result;
    for (std::size_t i = 0; i < relayCount; ++i) {
        result.at(i).name = sim::defaultRelayNames().at(reversed ? relayCount - 1 - i : i);
        result.at(i).state = (static_cast<int>(i) + firstState) % 2;
    }
    return result;
}

// "<!--" filler "-->\n" of exactly `bytes` bytes (at least 8).
std::string padding(std::size_t bytes) {
    constexpr std::string_view open = "<!-- ";
    constexpr std::string_view close = " -->\n";
    std::string text(open);
    constexpr std::string_view filler = "input and sensor readings ";
    while (text.size() + close.size() < bytes) {
        text += filler.at((text.size() - open.size()) % filler.size());
    }
    text += close;
    return text;
}

} // namespace

RelayEntries firstEntries() {
    return entries(false, 0);
}

RelayEntries secondEntries() {
    return entries(true, 1);
}

std::string stateDocument(const RelayEntries& relays, std::size_t targetBytes) {
    std::vector<std::string> elements;
    for (std::size_t i = 0; i < relayCount; ++i) {
        elements.push_back(sim::relayElement(
            static_cast<int>(i) + 1, sim::RelayText{relays.at(i).name, std::to_string(relays.at(i).state)}));
    }
    const std::size_t bare = sim::documentOf(elements).size();
    constexpr std::size_t minimumPad = 16;
    const std::size_t spare = targetBytes > bare + relayCount * minimumPad ? targetBytes - bare : 0;
    for (std::size_t i = 0; spare > 0 && i < relayCount; ++i) {
        // The last pad takes the remainder so that the size comes out exact.
        const std::size_t share =
            i + 1 < relayCount ? spare / relayCount : spare - (spare / relayCount) * (relayCount - 1);
        elements.at(i).insert(0, padding(share));
    }
    return sim::documentOf(elements);
}

} // namespace bench
