// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string_view>

struct UConverter;

namespace device {

// A charset to decode a body with, found by its label as web browsers find it: through the Encoding
// Standard's table of labels first, then among the names ICU's converters know, compared without case.
// Malformed and truncated sequences become U+FFFD: decoding itself never fails.
class CharsetDecoder {
public:
    // Where the standard reads bytes otherwise than ICU's converter for the same encoding.
    enum class Amendment { none, loneEightyIsEuro, big5PrivateUse };

    // nullopt when neither the table nor ICU knows the label, or when ICU has no converter for the
    // encoding the table names (ISO-8859-16 in Debian's ICU).
    [[nodiscard]] static std::optional<CharsetDecoder> named(std::string_view label);
    [[nodiscard]] static CharsetDecoder utf8();

    // UTF-16 or UTF-32 in any byte order: bytes readable as ASCII cannot be in them.
    [[nodiscard]] bool isWideUnicode() const { return wideUnicode_; }

    // The bytes as text; a byte-order mark among them is a character like any other. nullopt only when
    // the converter itself breaks down (out of memory, say), never for what the bytes hold.
    [[nodiscard]] std::optional<QString> decode(std::string_view bytes);

private:
    struct ConverterCloser {
        void operator()(UConverter* converter) const noexcept;
    };
    using Converter = std::unique_ptr<UConverter, ConverterCloser>;

    // The encodings ICU does not decode: UTF-8, which Qt decodes itself and fastest, and the two the
    // Encoding Standard defines without a converter of their own.
    enum class Builtin { none, utf8, replacement, userDefined };

    static std::optional<CharsetDecoder> forStandardEncoding(std::string_view encoding);
    static std::optional<CharsetDecoder> openIcu(const char* name, Amendment amendment = Amendment::none);
    explicit CharsetDecoder(Builtin builtin);
    explicit CharsetDecoder(Converter converter, bool wideUnicode, Amendment amendment);

    Builtin builtin_ = Builtin::none;
    Converter converter_; // set when builtin_ is none
    bool wideUnicode_ = false;
    Amendment amendment_ = Amendment::none;
};

} // namespace device
