// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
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

} // namespace support
