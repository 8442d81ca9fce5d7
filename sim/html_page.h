// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace sim {

// A minimal HTML page with the title as its only heading, for error answers.
[[nodiscard]] std::string htmlPage(std::string_view title);

inline constexpr const char* htmlContentType = "text/html; charset=utf-8";

} // namespace sim
