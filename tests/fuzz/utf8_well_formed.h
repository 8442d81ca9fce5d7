// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string_view>

namespace fuzz {

// Well-formed UTF-8 by the byte ranges of RFC 3629, section 4: no overlong forms, no surrogates,
// nothing above U+10FFFF. Written from the grammar, unlike the decoder, which works out each code
// point and then checks it, so that the two can be checked against each other; written here rather
// than taken from a library, because its branches, compiled into this target, guide the fuzzer.
[[nodiscard]] bool isWellFormedUtf8(std::string_view bytes);

} // namespace fuzz
