// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Converts UTF-8 text to one character set through iconv, exactly or not at all.
class CharsetEncoder {
public:
    // nullopt when iconv cannot convert UTF-8 to this character set.
    [[nodiscard]] static std::optional<CharsetEncoder> open(std::string charset);

    // The name as given, for labelling what was encoded.
    [[nodiscard]] const std::string& charset() const { return charset_; }

    // The text in the character set, with the byte-order mark the set asks for (UTF-16's, for one);
    // nullopt when the text holds a character the set cannot represent, or is not UTF-8. Safe to call
    // from several threads at once.
    [[nodiscard]] std::optional<std::string> encode(std::string_view utf8) const;

private:
    explicit CharsetEncoder(std::string charset)
        : charset_(std::move(charset)) {}

    std::string charset_;
};

} // namespace sim
