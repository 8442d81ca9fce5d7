// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

namespace fuzz {

// Whether the Content-Length fields among a head's lines (the status line first, no line ends) leave
// the body's length unknown: an element of a field's comma-separated list, blanks around it aside, is
// not decimal digits or names more than a 64-bit signed count holds, or two elements name different
// numbers. Written apart from the client's own reading, as a check on it.
[[nodiscard]] bool contentLengthUnusable(const std::vector<std::string>& headLines);

} // namespace fuzz
