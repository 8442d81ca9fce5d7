// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string_view>

namespace device {

// The encoding a charset label names in the WHATWG Encoding Standard's table of labels, as web
// browsers read it: ASCII whitespace around the label is ignored and ASCII letters compare without
// case. The name is the table's own, in lower case ("windows-1252" for "ISO-8859-1"); nullopt for a
// label the table does not hold.
[[nodiscard]] std::optional<std::string_view> encodingForLabel(std::string_view label);

} // namespace device
