// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>

// The state documents of sim/base/state_document.h are UTF-8; tests that count positions in
// characters hold them as code points.
namespace support {

[[nodiscard]] inline std::u32string codePoints(std::string_view utf8Text) {
    return QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).toStdU32String();
}

[[nodiscard]] inline std::string utf8(std::u32string_view text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// One relay as a document names it and its box shows it: the name as code points, and the state
// (0, 1, 2 as a check box holds them; any other number a document may say).
struct RelayFace {
    std::u32string name;
    std::int16_t state = 0;
    bool operator==(const RelayFace&) const = default;
};

// A text as failure messages show it, unambiguous in ASCII: in quotes, printable ASCII as is,
// everything else (NUL, tabs, non-ASCII, the quote and the backslash) as \u{hex}; a long text is
// shortened in the middle.
[[nodiscard]] inline QString describeText(std::u32string_view text) {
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

[[nodiscard]] inline QString describeText(QStringView text) {
    return describeText(text.toString().toStdU32String());
}

} // namespace support
