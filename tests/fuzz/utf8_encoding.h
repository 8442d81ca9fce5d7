// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unicode/utf8.h>

namespace fuzz {

// UTF-8 encoding of code points that are valid scalar values, by ICU: the panel decodes UTF-8 with
// Qt's own converter, so the checks encode with another library's, never Qt's.
inline std::string encodeUtf8(std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        std::uint8_t units[U8_MAX_LENGTH];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(units, length, c);
        bytes.append(reinterpret_cast<const char*>(units), static_cast<std::size_t>(length));
    }
    return bytes;
}

} // namespace fuzz
