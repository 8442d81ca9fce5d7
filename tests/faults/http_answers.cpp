// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "http_answers.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace faults {

// Builds HTTP answers by joining strings exactly as given, with no checking or escaping, so
// callers can pass malformed pieces too.
std::string responseHead(std::string_view statusLine, std::initializer_list<std::string_view> headers) {
    std::string head(statusLine);
    head += "\r\n";
    for (const std::string_view header : headers) {
        head += header;
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

std::string answer(std::string_view statusLine, std::string_view contentType, std::string_view body) {
    std::string head(statusLine);
    head += "\r\n";
    if (!contentType.empty()) {
        head += "Content-Type: ";
        head += contentType;
        head += "\r\n";
    }
    // Counts the bytes of the body as passed, so a compressed body must be compressed first.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return head + std::string(body);
}

std::string chunk(std::string_view data, std::string_view extension) {
    std::array<char, 32> size{};
    // Upper-case hexadecimal without leading zeros: 26 bytes give "1A".
    std::snprintf(size.data(), size.size(), "%zX", data.size());
    std::string coded(size.data());
    // Nothing is put before the extension, so the caller supplies its semicolon.
    coded += extension;
    coded += "\r\n";
    coded += data;
    coded += "\r\n";
    return coded;
}

std::string chunked(std::string_view body, std::size_t chunkSize) {
    std::string coded;
    // chunkSize is the loop's step and must be above 0. Ten bytes with chunkSize 4 become chunks
    // of 4, 4 and 2.
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        coded += chunk(body.substr(at, std::min(chunkSize, body.size() - at)));
    }
    return coded + "0\r\n\r\n";
}

} // namespace faults
