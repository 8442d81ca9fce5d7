// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Header texts are ASCII by protocol: letter case and blanks are compared and trimmed the ASCII way,
// never by locale.
namespace device::ascii {

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Optional whitespace in HTTP: spaces and tabs.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// ASCII whitespace as the Encoding Standard has it, around a charset label: tab, line feed, form
// feed, carriage return, space.
constexpr bool isWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The text without the characters `isSpace` takes for space at either end.
template <typename IsSpace> constexpr std::string_view trimmedOf(std::string_view text, IsSpace isSpace) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr std::string_view trimmed(std::string_view text) {
    return trimmedOf(text, isBlank);
}

// Calls `element` with each element of a header's comma-separated list, trimmed. A list may hold empty
// elements; they say nothing and are skipped.
template <typename Element> constexpr void forEachListElement(std::string_view list, Element element) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = trimmed(list.substr(start, comma - start));
        if (!item.empty()) {
            element(item);
        }
        start = comma + 1;
    }
}

} // namespace device::ascii
