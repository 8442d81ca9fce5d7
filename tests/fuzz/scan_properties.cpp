// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "scan_properties.h"

#include "device/state_scanner.h"
#include "fuzz_check.h"

#include <QString>
#include <algorithm>
#include <memory>

// The scanner keeps every position in a 16-bit signed integer and fails rather than let one pass
// 32767. For a name it returns, that guarantees: the name starts at a position (1-based) of at most
// 32767, directly after a "Name>", or at position 5 when the search met no "Name>"; "</" follows it
// directly and does not occur in it; it is at most 32766 characters long, because that "</" is found
// within 32767 characters counted from the name's start. It does not guarantee that the name ends by
// character 32767: the "</" is searched for in the text that starts with the name, so it may lie up to
// 32767 characters further on. The same holds for a state's text, with "State>" and position 6, and the
// text must read as the returned value.
//
// The positions themselves are private to the scanner, so the checks look for a place in the document
// that satisfies all this; the scanner's own place is one of those places.

namespace fuzz {
namespace {

constexpr std::size_t lastIndex = 32766;    // position 32767, 0-based
constexpr std::size_t longestField = 32766; // "</" at position 32767 of the text the field starts
constexpr std::size_t nameFallback = 4;     // position 5
constexpr std::size_t stateFallback = 5;    // position 6

std::vector<std::size_t> occurrences(std::u32string_view document, std::u32string_view key) {
    std::vector<std::size_t> found;
    for (auto at = document.find(key); at != std::u32string_view::npos; at = document.find(key, at + 1)) {
        found.push_back(at);
    }
    return found;
}

// Where the scan could have started a field: the fallback index, then right after each occurrence of
// the marker (always later), as long as the start is a position the scan can keep. Ascending.
std::vector<std::size_t> fieldStarts(std::u32string_view document, std::u32string_view marker,
                                     std::size_t fallback) {
    std::vector<std::size_t> starts{fallback};
    for (const auto at : occurrences(document, marker)) {
        if (at + marker.size() > lastIndex) {
            break;
        }
        starts.push_back(at + marker.size());
    }
    return starts;
}

// The document's fields, found once for all relays: a field runs from a start to the next "</", which
// must lie within the bounds above.
class Fields {
public:
    explicit Fields(std::u32string_view document)
        : document_(document)
        , names_(fieldStarts(document, U"Name>", nameFallback))
        , states_(fieldStarts(document, U"State>", stateFallback))
        , closes_(occurrences(document, U"</")) {}

    template <typename Match> [[nodiscard]] bool someName(Match match) const {
        return someField(names_, match);
    }
    template <typename Match> [[nodiscard]] bool someState(Match match) const {
        return someField(states_, match);
    }

private:
    template <typename Match>
    [[nodiscard]] bool someField(const std::vector<std::size_t>& starts, Match match) const {
        for (const auto start : starts) {
            const auto close = std::lower_bound(closes_.begin(), closes_.end(), start);
            if (close != closes_.end() && *close - start <= longestField &&
                match(document_.substr(start, *close - start))) {
                return true;
            }
        }
        return false;
    }

    std::u32string_view document_;
    std::vector<std::size_t> names_;
    std::vector<std::size_t> states_;
    std::vector<std::size_t> closes_;
};

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Blanks around it, an optional sign, decimal digits with any number of leading zeros.
bool readsAs(std::u32string_view text, std::int16_t value) {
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
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; })) {
        return false;
    }
    while (!text.empty() && text.front() == U'0') {
        text.remove_prefix(1);
    }
    const std::int32_t magnitude = value < 0 ? -std::int32_t{value} : std::int32_t{value};
    std::u32string digits;
    for (const char c : magnitude == 0 ? std::string() : std::to_string(magnitude)) {
        digits.push_back(static_cast<char32_t>(c));
    }
    const bool signFits = value < 0 ? negative : (value == 0 || !negative);
    return signFits && text == digits;
}

} // namespace

ScanRecord scanAllRelays(QStringView document) {
    const auto size = static_cast<std::size_t>(document.size());
    const auto buffer = std::make_unique<char16_t[]>(size);
    std::copy(document.utf16(), document.utf16() + size, buffer.get());
    device::StateScanner scanner(QStringView(buffer.get(), document.size()));

    ScanRecord record;
    for (device::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const auto name = scanner.scanName(relay);
        if (!name) {
            break;
        }
        record.relays.push_back(ScannedRelay{name->toString().toStdU32String(), std::nullopt});
        record.relays.back().state = scanner.scanState();
        if (!record.relays.back().state) {
            break;
        }
    }
    return record;
}

void checkScanResults(std::u32string_view document, const ScanRecord& record) {
    if (record.relays.empty()) {
        return;
    }
    const Fields fields(document);
    for (const auto& relay : record.relays) {
        require(fields.someName([&relay](std::u32string_view field) { return field == relay.name; }),
                "a name is a substring of the document that starts by position 32767 after \"Name>\" "
                "(or at position 5), ends before a \"</\" and is shorter than 32767 characters");
        if (relay.state) {
            const std::int16_t state = *relay.state;
            require(fields.someState([state](std::u32string_view field) { return readsAs(field, state); }),
                    "a state is read from text that starts by position 32767 after \"State>\" (or at "
                    "position 6), ends before a \"</\" and reads as the value returned");
        }
    }
}

} // namespace fuzz
