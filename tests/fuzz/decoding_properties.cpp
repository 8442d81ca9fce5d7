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

// windows-1252 as the Encoding Standard's index has it: every byte is its own value but 80 to 9F,
// where five bytes (81, 8D, 8F, 90, 9D) stay the C1 controls of their value.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t windows1252(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? windows1252High[byte - 0x80] : char16_t{byte};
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

void checkWindows1252(std::string_view body, const std::optional<QString>& decoded) {
    require(decoded.has_value() && decoded->size() == static_cast<qsizetype>(body.size()),
            "windows-1252 decoding gives one character per byte");
    for (std::size_t i = 0; i < body.size(); ++i) {
        require((*decoded)[static_cast<qsizetype>(i)].unicode() == windows1252(byteAt(body, i)),
                "windows-1252 decoding gives each byte the character of the standard's index");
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
    case Announced::windows1252:
        checkWindows1252(body, decoded);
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
