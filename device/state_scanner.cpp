// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "state_scanner.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace device {
namespace {

// A position in UTF-16 code units, 1-based; 0 means not found.
using UnitPosition = qsizetype;

constexpr qsizetype maxPosition = std::numeric_limits<TextPosition>::max();

constexpr std::u16string_view nameMarker = u"Name>";
constexpr std::u16string_view stateMarker = u"State>";
constexpr std::u16string_view closeMarker = u"</";

qsizetype length(std::u16string_view marker) {
    return static_cast<qsizetype>(marker.size());
}

// Whether `at` is a character position the scan can hold, that is, at most 32767. Positions count
// characters, so each character outside the BMP before `at` counts once, not as its two units. Units
// are never fewer than characters, so only a unit position past the limit needs counting.
bool fits(QStringView text, UnitPosition at) {
    if (at <= maxPosition) {
        return true;
    }
    if (at > 2 * (maxPosition + 1)) {
        return false; // a character is at most two units
    }
    const QStringView before = text.first(std::min(at - 1, text.size()));
    const auto secondUnits = std::ranges::count_if(before, [](QChar unit) { return unit.isLowSurrogate(); });
    return at - secondUnits <= maxPosition;
}

// The unit position of character `character`, a small number, for the fixed positions a marker that
// is not found leads to. Past the end, every character counts as one unit.
UnitPosition unitPositionOfCharacter(QStringView text, qsizetype character) {
    UnitPosition unit = 1;
    for (qsizetype i = 1; i < character; ++i) {
        const bool pair =
            unit < text.size() && text[unit - 1].isHighSurrogate() && text[unit].isLowSurrogate();
        unit += pair ? 2 : 1;
    }
    return unit;
}

// The position of the first key at or after from; 0 when there is none or from lies past the end.
// std::u16string_view::find rather than QStringView::indexOf, whose work before each search takes the
// scan's many short searches past its time target.
UnitPosition find(QStringView text, std::u16string_view key, UnitPosition from) {
    const std::u16string_view units(text.utf16(), static_cast<std::size_t>(text.size()));
    const std::size_t at = units.find(key, static_cast<std::size_t>(std::max<UnitPosition>(from, 1) - 1));
    return at == std::u16string_view::npos ? 0 : static_cast<UnitPosition>(at) + 1;
}

QStringView tail(QStringView text, UnitPosition from) {
    return from > text.size() ? QStringView{} : text.sliced(from - 1);
}

// Where the scan goes on after a marker: just past it, or, when it was not found, the character
// position the marker's length gives.
std::optional<UnitPosition> after(QStringView text, UnitPosition found, std::u16string_view marker) {
    const UnitPosition next =
        found == 0 ? unitPositionOfCharacter(text, length(marker)) : found + length(marker);
    return fits(text, next) ? std::optional(next) : std::nullopt;
}

// The text from `from` up to (not including) the next "</"; nullopt when no "</" follows.
std::optional<QStringView> fieldAt(QStringView text, UnitPosition from) {
    const QStringView rest = tail(text, from);
    const UnitPosition end = find(rest, closeMarker, 1);
    if (end == 0 || !fits(rest, end)) {
        return std::nullopt;
    }
    return rest.first(end - 1);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Optionally signed decimal integer with blanks around it, within the 16-bit range.
std::optional<std::int16_t> parseState(QStringView text) {
    while (!text.empty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.chop(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int32_t magnitude = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > 32768) {
            return std::nullopt;
        }
    }
    const std::int32_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

// The marker that starts relay N's part of the document, "Relay" followed by N.
std::u16string relayKey(RelayIndex relay) {
    const std::string number = std::to_string(relay);
    return u"Relay" + std::u16string(number.begin(), number.end());
}

} // namespace

StateScanner::StateScanner(QStringView sourceString)
    : sourceString_(sourceString) {}

std::optional<QStringView> StateScanner::scanName(RelayIndex relay) {
    // A missing "Relay" or "Name>" marker is not an error: the search simply goes on from where the
    // zero position leads, exactly as the module's documents have always been read.
    if (relay < firstRelay || relay > lastRelay) {
        return std::nullopt; // the module has no such relay
    }
    const std::u16string key = relayKey(relay);
    const auto afterKey = after(sourceString_, find(sourceString_, key, cursor_), key);
    if (!afterKey) {
        return std::nullopt;
    }
    const auto nameStart = after(sourceString_, find(sourceString_, nameMarker, *afterKey), nameMarker);
    if (!nameStart) {
        return std::nullopt;
    }
    nameStart_ = *nameStart;
    return fieldAt(sourceString_, nameStart_);
}

std::optional<std::int16_t> StateScanner::scanState() {
    // Searched from just after "Name>", so a "State>" inside the name counts.
    const auto stateStart = after(sourceString_, find(sourceString_, stateMarker, nameStart_), stateMarker);
    if (!stateStart) {
        return std::nullopt;
    }
    const auto text = fieldAt(sourceString_, *stateStart);
    if (!text) {
        return std::nullopt;
    }
    const auto state = parseState(*text);
    if (!state) {
        return std::nullopt;
    }
    cursor_ = *stateStart;
    return state;
}

} // namespace device
