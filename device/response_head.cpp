// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "response_head.h"

#include "ascii_text.h"

#include <algorithm>

namespace device {
namespace {

constexpr std::string_view contentLengthName = "content-length";

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

// The largest length a 64-bit signed count holds, as libcurl keeps it.
constexpr std::string_view largestLength = "9223372036854775807";

// The length as decimal digits without leading zeros ("007" and "7" are the same length); nothing when
// the value is no length a count can hold.
std::optional<std::string> normalisedLength(std::string_view value) {
    if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto firstNonZero = value.find_first_not_of('0');
    value = firstNonZero == std::string_view::npos ? std::string_view("0") : value.substr(firstNonZero);
    // Equally long digit strings compare as their numbers do.
    if (value.size() > largestLength.size() ||
        (value.size() == largestLength.size() && value > largestLength)) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

void ResponseHead::addLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        *this = ResponseHead{};
        return;
    }
    if (complete_) {
        return; // trailers of a chunked body are no part of the head
    }
    if (line == "\r\n" || line == "\n") {
        complete_ = true;
        return;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos &&
        ascii::equalsIgnoringCase(line.substr(0, colon), contentLengthName)) {
        noteContentLength(withoutLineEnd(line.substr(colon + 1)));
    }
}

void ResponseHead::noteContentLength(std::string_view value) {
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto comma = std::min(value.find(',', start), value.size());
        const std::string_view element = ascii::trimmed(value.substr(start, comma - start));
        std::optional<std::string> length = normalisedLength(element);
        if (element.empty()) {
            // A list may hold empty elements; they say nothing.
        } else if (length && !contentLength_) {
            contentLength_ = std::move(length);
        } else if (!length || *contentLength_ != *length) {
            unusableLength_ = true;
        }
        start = comma + 1;
    }
}

} // namespace device
