// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace bench {

// The floor of decoding a body: strict UTF-8 (shortest forms, no surrogates, nothing above U+10FFFF)
// to code points, written straight into `text`, eight ASCII bytes at a time. False for bytes that are
// not UTF-8.
[[nodiscard]] bool decodeUtf8(std::string_view bytes, std::u32string& text);

} // namespace bench
