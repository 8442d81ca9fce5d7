// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringView>
#include <cstdio>
#include <string>
#include <string_view>

namespace device_test {

// Unambiguous ASCII rendering of a decoded text for failure messages: printable ASCII as is,
// everything else (NUL, tabs, non-ASCII) as \u{hex}. Long texts are shortened in the middle.
inline QString describeText(std::u32string_view text) {
    constexpr std::size_t shownEnds = 40;
    QString out = QStringLiteral("\"");
    const auto append = [&out](std::u32string_view part) {
        for (const char32_t c : part) {
            if (c >= 0x20 && c < 0x7F && c != U'\\' && c != U'"') {
                out += QChar(static_cast<char16_t>(c));
            } else {
                out += QStringLiteral("\\u{%1}").arg(static_cast<unsigned>(c), 0, 16);
            }
        }
    };
    if (text.size() > 2 * shownEnds + 20) {
        append(text.substr(0, shownEnds));
        out += QStringLiteral("...(%1 characters)...").arg(text.size());
        append(text.substr(text.size() - shownEnds));
    } else {
        append(text);
    }
    out += QLatin1Char('"');
    return out;
}

inline QString describeText(QStringView text) {
    return describeText(text.toString().toStdU32String());
}

} // namespace device_test
