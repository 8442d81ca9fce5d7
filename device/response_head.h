// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace device {

// Follows the header lines of an answer as libcurl hands them over, one at a time, for what libcurl
// itself lets through: a connection closed inside the head (which it takes for a complete answer with
// no body), Content-Length values that disagree (of which it takes one and reads on) and one too
// large for any count (with which it reads until the peer closes); and the body's codings, which the
// client undoes itself.
class ResponseHead {
public:
    // One line, with its line ending. A new status line (after a 1xx answer) starts over.
    void addLine(std::string_view line);

    // The blank line that ends the head has arrived.
    [[nodiscard]] bool complete() const { return complete_; }
    // The answer's end cannot be told from its Content-Length: two values, in separate fields or in
    // one comma-separated list, name different lengths, or one is no length at all (anything but
    // decimal digits, or a number no 64-bit count can hold).
    [[nodiscard]] bool unusableLength() const { return unusableLength_; }
    // The codings of the body, as the Content-Encoding fields list them (several joined by commas).
    [[nodiscard]] const std::string& contentEncoding() const { return contentEncoding_; }

private:
    void noteContentLength(std::string_view value);

    bool complete_ = false;
    bool unusableLength_ = false;
    std::optional<std::string> contentLength_; // the first value seen, leading zeros dropped
    std::string contentEncoding_;
};

} // namespace device
