// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

// The module's state document, written once: the simulator serves it, and the tests and benchmarks
// build the documents they hand to the panel with the same code.
namespace sim {

using device::relayCount;

// Distinct everyday names, one of them non-ASCII, none needing XML escaping, short enough for the
// panel's narrowest relay boxes: the simulator's relays unless named otherwise, and the names every
// fixture gives relays that need no particular name.
[[nodiscard]] const std::array<std::string, relayCount>& defaultRelayNames();

[[nodiscard]] std::string xmlEscape(std::string_view text);

// One relay's element as it stands in the document: "<RelayN><Name>" name "</Name><State>" state
// "</State></RelayN>". Both texts go in as given, unescaped, so that a test can put anything there.
struct RelayText {
    std::string name;
    std::string state;
};

[[nodiscard]] std::string relayElement(int relay, const RelayText& text);

// What surrounds the relay elements.
struct DocumentLayout {
    std::string_view encodingLabel = "utf-8"; // in the XML declaration
    std::string_view prelude;                 // between the declaration's line and <CurrentState>
    std::string_view afterElement = "\n";     // after each element
};

// The module's answer as UTF-8 text: an XML declaration naming the encoding label, then <CurrentState>
// holding the elements in order, one a line. stateDocument makes the elements of relays 1 … 16;
// documentOf takes them ready-made, so that a test can leave one out, change one or put text between.
[[nodiscard]] std::string documentOf(std::span<const std::string> elements,
                                     const DocumentLayout& layout = {});
// The text before the first element, for a document that is to be cut short.
[[nodiscard]] std::string documentHead(const DocumentLayout& layout = {});
[[nodiscard]] std::string stateDocument(std::span<const RelayText, relayCount> relays,
                                        const DocumentLayout& layout = {});

} // namespace sim
