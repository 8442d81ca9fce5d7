// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "content_length_oracle.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace fuzz {
namespace {

// Walks the head's lines after the first, picks those whose name matches case-insensitively, and
// splits each value at its commas. Each non-empty element is trimmed and parsed, and the first
// number found becomes the one that later elements must equal, across fields as well as within
// one. The first bad or differing element settles the answer; a head with no such field, or only
// empty elements, gives false.
bool isNameOfContentLength(std::string_view name) {
    constexpr std::string_view expected = "content-length";
    if (name.size() != expected.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // The range check matters: setting bit 0x20 on any character would turn a carriage return
        // (0x0D) into '-' (0x2D).
        const char lowered = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
        if (lowered != expected[i]) {
            return false;
        }
    }
    return true;
}

std::string_view withoutBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The number an element names; nothing when it names none a signed 64-bit count holds.
std::optional<std::uint64_t> lengthOf(std::string_view element) {
    if (element.empty() || element.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* end = element.data() + element.size();
    // The end goes with the start, which the check does not see.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    const auto [last, error] = std::from_chars(element.data(), end, value);
    // from_chars itself reports overflow only past 64 unsigned bits, so 9223372036854775808 parses
    // and is refused by the last comparison.
    if (error != std::errc{} || last != end ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool contentLengthUnusable(const std::vector<std::string>& headLines) {
    std::optional<std::uint64_t> seen;
    for (std::size_t i = 1; i < headLines.size(); ++i) {
        const std::string_view line = headLines[i];
        const auto colon = line.find(':');
        // The name is compared untrimmed, so "Content-Length : 5" is passed over.
        if (colon == std::string_view::npos || !isNameOfContentLength(line.substr(0, colon))) {
            continue;
        }
        std::string_view list = line.substr(colon + 1);
        while (true) {
            const auto comma = list.find(',');
            const std::string_view element = withoutBlanks(list.substr(0, comma));
            if (!element.empty()) {
                const auto length = lengthOf(element);
                // Numbers are compared, not text: "5, 05" agrees, "5, 6" does not.
                if (!length || (seen && *seen != *length)) {
                    return true;
                }
                seen = length;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            // After a trailing comma the list is empty, and the next pass ends the loop.
            list.remove_prefix(comma + 1);
        }
    }
    return false;
}

} // namespace fuzz
