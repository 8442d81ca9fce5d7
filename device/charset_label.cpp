// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "charset_label.h"

#include "ascii_text.h"

#include <algorithm>

namespace device {
namespace {

// Pulls a charset label out of two places: the parameters of a header value and the XML
// declaration that opens a body. Both scans work on views and copy only the label they return. The
// header scan shares one position with readValue, which must leave it on a ';' or at the end for
// the loop to go on. Neither checks that the label names a known encoding.
bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one parameter value starting at text[pos], plain token or quoted string, and leaves pos on
// the ';' that ends it (or at the end).
std::string readValue(std::string_view text, std::size_t& pos) {
    std::string value;
    while (pos < text.size() && ascii::isBlank(text[pos])) {
        ++pos;
    }
    if (pos < text.size() && text[pos] == '"') {
        ++pos;
        while (pos < text.size() && text[pos] != '"') {
            // A backslash stands for the character after it, so \" does not close the string; a
            // lone backslash at the very end is kept.
            if (text[pos] == '\\' && pos + 1 < text.size()) {
                ++pos;
            }
            value.push_back(text[pos]);
            ++pos;
        }
        // Anything between the closing quote and the next ';' is dropped.
        while (pos < text.size() && text[pos] != ';') {
            ++pos;
        }
        return value;
    }
    const auto end = std::min(text.find(';', pos), text.size());
    value = std::string(ascii::trimmed(text.substr(pos, end - pos)));
    pos = end;
    return value;
}

// A declaration is short; one that has not ended by here is not taken for one.
constexpr std::size_t longestDeclaration = 1024;

} // namespace

std::string charsetParameter(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    while (pos < contentType.size()) {
        ++pos; // past ';'
        const auto equals = contentType.find('=', pos);
        const auto nextSemicolon = contentType.find(';', pos);
        // With no further ';', nextSemicolon is npos, the largest value, so a found '=' still
        // counts. In "text/html; foo; charset=x" the '=' at 23 lies past the ';' at 14, so "foo"
        // is skipped.
        if (equals == std::string_view::npos || equals > nextSemicolon) {
            pos = nextSemicolon;
            continue;
        }
        const auto name = ascii::trimmed(contentType.substr(pos, equals - pos));
        pos = equals + 1;
        auto value = readValue(contentType, pos);
        // The first charset wins, even when its value is empty.
        if (ascii::equalsIgnoringCase(name, "charset")) {
            return value;
        }
    }
    return {};
}

// <?xml version="1.0" encoding="NAME" ...?>, with either quote and blanks around the "=".
std::string xmlDeclaredEncoding(std::string_view body) {
    constexpr std::string_view opening = "<?xml";
    // The blank is required so that "<?xml-stylesheet" is not taken for a declaration.
    if (!body.starts_with(opening) || body.size() <= opening.size() || !isXmlSpace(body[opening.size()])) {
        return {};
    }
    const auto closing = body.substr(0, longestDeclaration).find("?>");
    if (closing == std::string_view::npos) {
        return {};
    }
    const std::string_view declaration = body.substr(0, closing);
    constexpr std::string_view key = "encoding";
    for (auto at = declaration.find(key); at != std::string_view::npos; at = declaration.find(key, at + 1)) {
        // at - 1 cannot underflow, since the declaration starts with "<?xml" and a blank.
        if (!isXmlSpace(declaration[at - 1])) {
            continue;
        }
        std::size_t pos = at + key.size();
        while (pos < declaration.size() && isXmlSpace(declaration[pos])) {
            ++pos;
        }
        if (pos >= declaration.size() || declaration[pos] != '=') {
            continue;
        }
        ++pos;
        while (pos < declaration.size() && isXmlSpace(declaration[pos])) {
            ++pos;
        }
        if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\'')) {
            return {};
        }
        const char quote = declaration[pos];
        const auto end = declaration.find(quote, pos + 1);
        if (end == std::string_view::npos) {
            return {};
        }
        return std::string(declaration.substr(pos + 1, end - pos - 1));
    }
    return {};
}

} // namespace device
