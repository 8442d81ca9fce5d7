// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <string_view>

namespace faults {

// A text as failure messages show it: printable ASCII as is, anything else (NUL, non-ASCII) as
// \u{hex}, very long texts shortened in the middle.
inline QString shown(std::u32string_view text) {
    constexpr std::size_t ends = 30;
    QString out;
    const auto append = [&out](std::u32string_view part) {
        for (const char32_t c : part) {
            if (c >= 0x20 && c < 0x7F && c != U'\\') {
                out += QChar(static_cast<char16_t>(c));
            } else {
                out += QStringLiteral("\\u{%1}").arg(static_cast<unsigned>(c), 0, 16);
            }
        }
    };
    if (text.size() > 2 * ends + 20) {
        append(text.substr(0, ends));
        out += QStringLiteral("...(%1 characters)...").arg(text.size());
        append(text.substr(text.size() - ends));
    } else {
        append(text);
    }
    return out;
}

// One relay box as a line of a panel listing: number, caption, Value.
inline QString relayLine(int relay, std::u32string_view caption, int value) {
    return QStringLiteral("relay%1 \"%2\" %3").arg(relay).arg(shown(caption)).arg(value);
}

} // namespace faults
