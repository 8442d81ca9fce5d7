// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "decoding_properties.h"

#include "device/body_decoding.h"
#include "fuzz_check.h"
#include "utf8_encoding.h"
#include "utf8_well_formed.h"

#include <cstdint>

namespace fuzz {
namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view utf16LeBom = "\xFF\xFE";
constexpr std::string_view utf16BeBom = "\xFE\xFF";
constexpr char32_t byteOrderMark = 0xFEFF;
constexpr char16_t replacement = 0xFFFD;

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// Every high surrogate followed by a low one, and no low one on its own.
bool isWellFormedUtf16(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) {
                return false;
            }
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Each character is the byte's value: what ISO-8859-1 decodes to.
bool isByteForByte(std::string_view bytes, QStringView text) {
    if (text.size() != static_cast<qsizetype>(bytes.size())) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (text[static_cast<qsizetype>(i)].unicode() != byteAt(bytes, i)) {
            return false;
        }
    }
    return true;
}

void checkUtf8(std::string_view withoutBom, const std::optional<QString>& decoded) {
    require(decoded.has_value(), "UTF-8 decoding never fails");
    if (isWellFormedUtf8(withoutBom)) {
        require(encodeUtf8(decoded->toStdU32String()) == withoutBom,
                "well-formed UTF-8 decodes to its own scalar values");
    } else {
        require(decoded->contains(QChar(replacement)), "ill-formed UTF-8 leaves a U+FFFD behind");
    }
}

// UTF-16 after its byte-order mark: the units as they stand when they are well-formed.
void checkUtf16(std::string_view withoutBom, bool bigEndian, const std::optional<QString>& decoded) {
    require(decoded.has_value(), "UTF-16 decoding never fails");
    QString units;
    for (std::size_t i = 0; i + 1 < withoutBom.size(); i += 2) {
        const int high = byteAt(withoutBom, bigEndian ? i : i + 1);
        const int low = byteAt(withoutBom, bigEndian ? i + 1 : i);
        units.append(QChar(static_cast<char16_t>((high << 8) | low)));
    }
    if (withoutBom.size() % 2 == 0 && isWellFormedUtf16(units)) {
        require(*decoded == units, "well-formed UTF-16 decodes unit for unit");
    } else {
        require(decoded->contains(QChar(replacement)), "ill-formed UTF-16 leaves a U+FFFD behind");
    }
}

void checkAscii(std::string_view body, const std::optional<QString>& decoded) {
    require(decoded.has_value() && decoded->size() == static_cast<qsizetype>(body.size()),
            "US-ASCII decoding gives one character per byte");
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::uint8_t byte = byteAt(body, i);
        require((*decoded)[static_cast<qsizetype>(i)].unicode() == (byte < 0x80 ? byte : replacement),
                "US-ASCII decoding keeps 7-bit bytes and replaces the others");
    }
}

} // namespace

void checkDecoding(std::string_view body, Announced announced, const std::optional<QString>& decoded) {
    if (decoded) {
        require(isWellFormedUtf16(*decoded), "decoded text never holds a lone surrogate");
    }
    // A byte-order mark decides, whatever the Content-Type says.
    if (body.starts_with(utf8Bom)) {
        checkUtf8(body.substr(utf8Bom.size()), decoded);
        return;
    }
    if (body.starts_with(utf16LeBom) || body.starts_with(utf16BeBom)) {
        checkUtf16(body.substr(2), body.starts_with(utf16BeBom), decoded);
        return;
    }
    switch (announced) {
    case Announced::utf8:
        checkUtf8(body, decoded);
        return;
    case Announced::none:
        // Only an XML declaration can name a charset then, and only one no converter knows fails.
        if (!body.starts_with("<?xml")) {
            checkUtf8(body, decoded);
        }
        return;
    case Announced::latin1:
        require(decoded.has_value() && isByteForByte(body, *decoded), "ISO-8859-1 decoding is byte for byte");
        return;
    case Announced::ascii:
        checkAscii(body, decoded);
        return;
    case Announced::unknown:
        require(!decoded.has_value(), "a charset no converter knows is refused");
        return;
    case Announced::fromInput:
        return;
    }
}

void checkUtf8Acceptance(std::string_view bytes) {
    std::u32string text;
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        auto value = static_cast<char32_t>((byteAt(bytes, i) << 16) | (byteAt(bytes, i + 1) << 8) |
                                           byteAt(bytes, i + 2));
        value %= 0x110000;
        if (value >= 0xD800 && value <= 0xDFFF) {
            value ^= 0x800; // a surrogate becomes a value just below them
        }
        text.push_back(value);
    }
    const auto decoded = device::decodeBody(encodeUtf8(text), "text/xml; charset=utf-8");
    if (!text.empty() && text.front() == byteOrderMark) {
        text.erase(0, 1);
    }
    require(decoded && decoded->toStdU32String() == text, "valid UTF-8 decodes to its scalar values");
}

} // namespace fuzz
