// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "html_page.h"

namespace sim {

std::string htmlPage(std::string_view title) {
    const std::string heading(title);
    return "<!DOCTYPE html>\n<html><head><title>" + heading + "</title></head><body><h1>" + heading +
           "</h1></body></html>\n";
}

} // namespace sim
