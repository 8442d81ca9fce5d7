// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "plain_scan.h"

#include "plain_utf8.h"

namespace bench {
namespace {

// Reads each relay's name and state by plain text search, with no XML parser. plainScan decodes
// the bytes into the caller's string, walks these keys in order and hands each state's text to
// parseNumber. The names it returns point into that string, so they hold only while the caller
// keeps it unchanged.
constexpr std::array<std::u32string_view, device::relayCount> relayKeys{
    U"Relay1", U"Relay2",  U"Relay3",  U"Relay4",  U"Relay5",  U"Relay6",  U"Relay7",  U"Relay8",
    U"Relay9", U"Relay10", U"Relay11", U"Relay12", U"Relay13", U"Relay14", U"Relay15", U"Relay16"};

// Takes blanks off both ends, then one sign, then digits alone: " -12 " gives -12, while "1 2" and
// "--1" give nullopt.
std::optional<int> parseNumber(std::u32string_view text) {
    while (!text.empty() && (text.front() == U' ' || text.front() == U'\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == U' ' || text.back() == U'\t')) {
        text.remove_suffix(1);
    }
    const bool negative = !text.empty() && text.front() == U'-';
    if (!text.empty() && (text.front() == U'-' || text.front() == U'+')) {
        text.remove_prefix(1);
    }
    // Counted without the sign. Five digits reach at most 99999, so the sum below cannot overflow
    // an int.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (const char32_t c : text) {
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<int>(c - U'0');
    }
    return negative ? -value : value;
}

} // namespace

std::optional<PlainRelays> plainScan(std::string_view bytes, std::u32string& text) {
    if (!decodeUtf8(bytes, text)) {
        return std::nullopt;
    }
    const std::u32string_view document = text;
    constexpr auto npos = std::u32string_view::npos;
    PlainRelays relays;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // A miss hands npos down the chain, so testing the two end positions below covers all five
        // searches.
        const auto key = document.find(relayKeys[i], cursor);
        const auto name = key == npos ? npos : document.find(U"Name>", key + relayKeys[i].size());
        const auto nameEnd = name == npos ? npos : document.find(U"</", name + 5);
        const auto state = name == npos ? npos : document.find(U"State>", name + 5);
        const auto stateEnd = state == npos ? npos : document.find(U"</", state + 6);
        if (nameEnd == npos || stateEnd == npos) {
            return std::nullopt;
        }
        const auto value = parseNumber(document.substr(state + 6, stateEnd - state - 6));
        if (!value) {
            return std::nullopt;
        }
        relays[i] = {document.substr(name + 5, nameEnd - name - 5), *value};
        // The next key is searched from behind this state's marker, so the relays must stand in
        // ascending order.
        cursor = state + 6;
    }
    return relays;
}

} // namespace bench
