// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace device {

// Where an answer names the charset of its body. Both give the label as written, unquoted; the empty
// text when none is named.

// The charset parameter of a Content-Type value.
[[nodiscard]] std::string charsetParameter(std::string_view contentType);

// The encoding of the XML declaration the body starts with, read as ASCII.
[[nodiscard]] std::string xmlDeclaredEncoding(std::string_view body);

} // namespace device
