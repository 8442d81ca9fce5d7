#include "response_head.h"

#include <algorithm>

namespace device {
namespace {

constexpr std::string_view contentLengthName = "content-length";

bool isOptionalWhitespace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isOptionalWhitespace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (isOptionalWhitespace(text.back()) || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return text.size() == lowerCase.size() &&
           std::equal(text.begin(), text.end(), lowerCase.begin(), [](char c, char lower) {
               return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == lower;
           });
}

// "007" and "7" are the same length; anything that is not digits is compared as it stands.
std::string normalisedLength(std::string_view value) {
    const bool digits = !value.empty() &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        const auto firstNonZero = value.find_first_not_of('0');
        value = firstNonZero == std::string_view::npos ? std::string_view("0") : value.substr(firstNonZero);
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
    if (colon != std::string_view::npos && equalsIgnoringCase(line.substr(0, colon), contentLengthName)) {
        noteContentLength(line.substr(colon + 1));
    }
}

void ResponseHead::noteContentLength(std::string_view value) {
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto comma = std::min(value.find(',', start), value.size());
        const std::string_view element = trimmed(value.substr(start, comma - start));
        std::string length = normalisedLength(element);
        if (element.empty()) {
            // A list may hold empty elements; they say nothing.
        } else if (!contentLength_) {
            contentLength_ = std::move(length);
        } else if (*contentLength_ != length) {
            conflictingLengths_ = true;
        }
        start = comma + 1;
    }
}

} // namespace device
