// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "body_decoding.h"

#include "charset_decoder.h"
#include "charset_label.h"

#include <array>

namespace device {
namespace {

struct ByteOrderMark {
    std::string_view bytes;
    std::string_view charset;
};

constexpr std::array byteOrderMarks{
    ByteOrderMark{"\xEF\xBB\xBF", "UTF-8"},
    ByteOrderMark{"\xFF\xFE", "UTF-16LE"},
    ByteOrderMark{"\xFE\xFF", "UTF-16BE"},
};

// The charset the answer names for its body, and the body without a byte-order mark; nullopt for a
// label no converter knows.
std::optional<CharsetDecoder> charsetFor(std::string_view& bytes, std::string_view contentType) {
    for (const ByteOrderMark& mark : byteOrderMarks) {
        if (bytes.starts_with(mark.bytes)) {
            bytes.remove_prefix(mark.bytes.size());
            return CharsetDecoder::named(mark.charset);
        }
    }
    if (const std::string label = charsetParameter(contentType); !label.empty()) {
        return CharsetDecoder::named(label);
    }
    if (const std::string label = xmlDeclaredEncoding(bytes); !label.empty()) {
        auto declared = CharsetDecoder::named(label);
        // A declaration that could be read as ASCII is not in UTF-16 or UTF-32, whatever it says.
        if (declared && declared->isWideUnicode()) {
            return CharsetDecoder::utf8();
        }
        return declared;
    }
    return CharsetDecoder::utf8();
}

} // namespace

std::optional<QString> decodeBody(std::string_view bytes, std::string_view contentType) {
    auto charset = charsetFor(bytes, contentType);
    if (!charset) {
        return std::nullopt;
    }
    return charset->decode(bytes);
}

} // namespace device
