// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace bench {

// The floor of decoding a body: strict UTF-8 (shortest forms, no surrogates, nothing above U+10FFFF)
// to code points, written straight into `text`, eight ASCII bytes at a time. False for bytes that are
// not UTF-8. Written by hand: it is the floor the panel's decoding (Qt's) is measured against, and a
// library's decoder would measure that library instead.
[[nodiscard]] bool decodeUtf8(std::string_view bytes, std::u32string& text);

} // namespace bench
