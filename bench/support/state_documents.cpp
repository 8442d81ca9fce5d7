// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "state_documents.h"

#include <vector>

namespace bench {
namespace {

// Names as people give them, a few with letters outside ASCII so that decoding has work to do.
constexpr std::array<const char*, relayCount> firstNames{
    "Pump north", "Pump south", "Fan hall",   "Light yard",  "Gate",        "Heater 1",
    "Heater 2",   "Küche",      "Boiler",     "Sprinkler A", "Sprinkler B", "Garage door",
    "Porch lamp", "Säge",       "Compressor", "Spare"};
constexpr std::array<const char*, relayCount> secondNames{
    "Valve 1",       "Valve 2",  "Exhaust",      "Floodlight",  "Barrier",     "Radiator east",
    "Radiator west", "Kühlraum", "Water heater", "Drip line 1", "Drip line 2", "Shutter",
    "Doorbell",      "Fräse",    "Air dryer",    "Reserve"};

RelayEntries entries(const std::array<const char*, relayCount>& names, int firstState) {
    RelayEntries result;
    for (std::size_t i = 0; i < relayCount; ++i) {
        result.at(i).name = names.at(i);
        result.at(i).state = (static_cast<int>(i) + firstState) % 2;
    }
    return result;
}

std::string relayElement(std::size_t index, const RelayEntry& entry) {
    const std::string tag = "Relay" + std::to_string(index + 1);
    return "<" + tag + "><Name>" + entry.name + "</Name><State>" + std::to_string(entry.state) +
           "</State></" + tag + ">\n";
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
    return entries(firstNames, 0);
}

RelayEntries secondEntries() {
    return entries(secondNames, 1);
}

std::string stateDocument(const RelayEntries& relays, std::size_t targetBytes) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CurrentState>\n";
    const std::string tail = "</CurrentState>\n";
    std::vector<std::string> elements;
    std::size_t bare = head.size() + tail.size();
    for (std::size_t i = 0; i < relayCount; ++i) {
        elements.push_back(relayElement(i, relays.at(i)));
        bare += elements.back().size();
    }
    std::string document = head;
    constexpr std::size_t minimumPad = 16;
    const std::size_t spare = targetBytes > bare + relayCount * minimumPad ? targetBytes - bare : 0;
    for (std::size_t i = 0; i < relayCount; ++i) {
        if (spare > 0) {
            // The last pad takes the remainder so that the size comes out exact.
            const std::size_t share =
                i + 1 < relayCount ? spare / relayCount : spare - (spare / relayCount) * (relayCount - 1);
            document += padding(share);
        }
        document += elements.at(i);
    }
    document += tail;
    return document;
}

} // namespace bench
