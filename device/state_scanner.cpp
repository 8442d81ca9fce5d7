#include "state_scanner.h"

#include <array>
#include <limits>
#include <string>

namespace device {
namespace {

// Positions are worked out in a wider type and only then narrowed, so that an overflow is caught
// instead of wrapping.
using WidePosition = std::int64_t;

constexpr std::u32string_view nameMarker = U"Name>";
constexpr std::u32string_view stateMarker = U"State>";
constexpr std::u32string_view closeMarker = U"</";

std::optional<TextPosition> narrow(WidePosition x) {
    if (x < std::numeric_limits<TextPosition>::min() || x > std::numeric_limits<TextPosition>::max()) {
        return std::nullopt;
    }
    return static_cast<TextPosition>(x);
}

WidePosition length(std::u32string_view text) {
    return static_cast<WidePosition>(text.size());
}

// 1-based position of the first key at or after from; 0 when there is none or from lies past the end.
WidePosition find(std::u32string_view text, std::u32string_view key, WidePosition from) {
    if (from < 1) {
        from = 1;
    }
    if (from > length(text)) {
        return 0;
    }
    const auto found = text.find(key, static_cast<std::size_t>(from - 1));
    return found == std::u32string_view::npos ? 0 : static_cast<WidePosition>(found) + 1;
}

std::u32string_view tail(std::u32string_view text, WidePosition from) {
    if (from > length(text)) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(from - 1));
}

// Narrowed find, since every position the scan keeps must fit a TextPosition.
std::optional<TextPosition> findNarrow(std::u32string_view text, std::u32string_view key, WidePosition from) {
    return narrow(find(text, key, from));
}

// The text from `from` up to (not including) the next "</"; nullopt when no "</" follows.
std::optional<std::u32string_view> fieldAt(std::u32string_view text, TextPosition from) {
    const auto rest = tail(text, from);
    const auto end = findNarrow(rest, closeMarker, 1);
    if (!end || *end == 0) {
        return std::nullopt;
    }
    return rest.substr(0, static_cast<std::size_t>(*end - 1));
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Optionally signed decimal integer with blanks around it, within the 16-bit range.
std::optional<std::int16_t> parseState(std::u32string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == U'+' || text.front() == U'-')) {
        negative = text.front() == U'-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int32_t magnitude = 0;
    for (const char32_t c : text) {
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::int32_t>(c - U'0');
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
constexpr std::array<std::u32string_view, lastRelay> relayKeys{
    U"Relay1", U"Relay2",  U"Relay3",  U"Relay4",  U"Relay5",  U"Relay6",  U"Relay7",  U"Relay8",
    U"Relay9", U"Relay10", U"Relay11", U"Relay12", U"Relay13", U"Relay14", U"Relay15", U"Relay16",
};

} // namespace

StateScanner::StateScanner(std::u32string_view sourceString)
    : sourceString_(sourceString) {}

std::optional<std::u32string> StateScanner::scanName(RelayIndex relay) {
    // A missing "Relay" or "Name>" marker is not an error: the search simply goes on from where the
    // zero position leads, exactly as the module's documents have always been read.
    if (relay < firstRelay || relay > lastRelay) {
        return std::nullopt; // the module has no such relay
    }
    const std::u32string_view key = relayKeys[static_cast<std::size_t>(relay - firstRelay)];
    const auto relayAt = findNarrow(sourceString_, key, cursor_);
    if (!relayAt) {
        return std::nullopt;
    }
    const auto afterKey = narrow(WidePosition{*relayAt} + length(key));
    if (!afterKey) {
        return std::nullopt;
    }
    const auto nameAt = findNarrow(sourceString_, nameMarker, *afterKey);
    if (!nameAt) {
        return std::nullopt;
    }
    const auto nameStart = narrow(WidePosition{*nameAt} + length(nameMarker));
    if (!nameStart) {
        return std::nullopt;
    }
    nameStart_ = *nameStart;
    const auto name = fieldAt(sourceString_, nameStart_);
    if (!name) {
        return std::nullopt;
    }
    return std::u32string(*name);
}

std::optional<std::int16_t> StateScanner::scanState() {
    // Searched from just after "Name>", so a "State>" inside the name counts.
    const auto stateAt = findNarrow(sourceString_, stateMarker, nameStart_);
    if (!stateAt) {
        return std::nullopt;
    }
    const auto stateStart = narrow(WidePosition{*stateAt} + length(stateMarker));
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
