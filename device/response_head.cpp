// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "response_head.h"

#include "ascii_text.h"

#include <algorithm>

namespace device {
namespace {

constexpr std::string_view contentLengthName = "content-length";
constexpr std::string_view contentEncodingName = "content-encoding";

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
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = withoutLineEnd(line.substr(colon + 1));
    if (ascii::equalsIgnoringCase(name, contentLengthName)) {
        noteContentLength(value);
    } else if (ascii::equalsIgnoringCase(name, contentEncodingName)) {
        // Several fields are one list, as if joined by commas.
        if (!contentEncoding_.empty()) {
            contentEncoding_ += ',';
        }
        contentEncoding_ += ascii::trimmed(value);
    }
}

void ResponseHead::noteContentLength(std::string_view value) {
    ascii::forEachListElement(value, [this](std::string_view element) {
        std::optional<std::string> length = normalisedLength(element);
        if (length && !contentLength_) {
            contentLength_ = std::move(length);
        } else if (!length || *contentLength_ != *length) {
            unusableLength_ = true;
        }
    });
}

} // namespace device
