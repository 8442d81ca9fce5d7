// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "query.h"

#include <algorithm>

namespace sim {
namespace {

// Splits a request target's query into decoded fields and looks values up among them. parseQuery
// cuts the raw text first and formDecode decodes the pieces after, so an escaped %26 or %3D lands
// inside a key or value instead of splitting it. hexDigit's -1 is how formDecode tells a real
// escape from a plain percent sign.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string formDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            decoded += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

} // namespace

std::vector<QueryField> parseQuery(std::string_view target) {
    std::vector<QueryField> fields;
    const auto question = target.find('?');
    if (question == std::string_view::npos) {
        return fields;
    }
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view field = rest.substr(0, amp);
        // Empty pieces give no field: "?a=1&&b=2&" yields two.
        if (!field.empty()) {
            const auto equals = field.find('=');
            // npos + 1 would wrap to 0 and make a field without "=" its own value.
            const std::string_view valueText =
                equals == std::string_view::npos ? field.substr(field.size()) : field.substr(equals + 1);
            fields.push_back(
                QueryField{formDecode(field.substr(0, equals)), formDecode(valueText), field, valueText});
        }
        // The last field ends the loop here; npos + 1 would wrap to 0 and read it again forever.
        if (amp == std::string_view::npos) {
            break;
        }
        rest = rest.substr(amp + 1);
    }
    return fields;
}

std::optional<std::string> queryValue(const std::vector<QueryField>& fields, std::string_view key) {
    const auto found = std::ranges::find(fields, key, &QueryField::key);
    if (found == fields.end()) {
        return std::nullopt;
    }
    return found->value;
}

} // namespace sim
