// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace faults {

// A response head: the status line and header lines, each ended by CRLF, then the blank line.
[[nodiscard]] std::string responseHead(std::string_view statusLine,
                                       std::initializer_list<std::string_view> headers);

// A complete HTTP/1.1 answer with Content-Type (when not empty) and a Content-Length that fits the body.
[[nodiscard]] std::string answer(std::string_view statusLine, std::string_view contentType,
                                 std::string_view body);

// One chunk of the chunked transfer coding: size in hexadecimal, the extension as given, the data.
[[nodiscard]] std::string chunk(std::string_view data, std::string_view extension = {});

// The body in chunked transfer coding, in chunks of at most chunkSize bytes, with the closing chunk.
[[nodiscard]] std::string chunked(std::string_view body, std::size_t chunkSize);

} // namespace faults
