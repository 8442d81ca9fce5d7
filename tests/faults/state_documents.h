// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "document_text.h"
#include "panel/panel_view.h"
#include "sim/base/state_document.h"

#include <QMetaType>
#include <array>
#include <string>
#include <string_view>

namespace faults {

// What each relay's part of a state document says, relay 1 first.
using support::RelayFace;
using RelayFaces = std::array<RelayFace, device::relayCount>;

// Relays named prefix + N, switched on and off in turn from relay 1 (on) to relay 16 (off).
[[nodiscard]] RelayFaces numberedRelays(std::u32string_view prefix);
// The simulator's default names, every relay off.
[[nodiscard]] RelayFaces defaultRelays();

// What stateDocument puts around the relays' elements.
struct DocumentShape {
    std::u32string_view padding = {};    // in a comment before <CurrentState>; must hold no marker
    std::u32string_view between = U"\n"; // after each relay's element
    std::string_view encodingLabel = sim::DocumentLayout{}.encodingLabel; // in the XML declaration
};

// The module's document (sim/base/state_document.h) as code points: the XML declaration, a comment
// holding the padding, then one element per relay with its Name and State, names as they are,
// unescaped.
[[nodiscard]] std::u32string stateDocument(const RelayFaces& relays, const DocumentShape& shape = {});

// 1-based position of the first character of relay 16's state text, where the scan's last sum lands.
[[nodiscard]] std::size_t lastStatePosition(std::u32string_view document);
// The document cut right after the "</" that closes relay 16's state.
[[nodiscard]] std::u32string cutAfterLastState(std::u32string_view document);

using support::utf8;
// Code points above U+00FF must not occur.
[[nodiscard]] std::string latin1(std::u32string_view text);
// In any charset Qt's converters know, without a byte-order mark; empty when Qt knows none by the name.
[[nodiscard]] std::string encoded(std::u32string_view text, const char* charset);

} // namespace faults

// A column type of the tests' data tables.
Q_DECLARE_METATYPE(faults::RelayFaces)
