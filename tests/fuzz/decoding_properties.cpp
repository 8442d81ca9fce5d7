#include "decoding_properties.h"

#include "device/body_decoding.h"
#include "fuzz_check.h"
#include "utf8_encoding.h"
#include "utf8_well_formed.h"

#include <algorithm>
#include <cstdint>

namespace fuzz {
namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
constexpr char32_t byteOrderMark = 0xFEFF;

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// Each character is the byte's value: what ISO-8859-1 (and US-ASCII, where it accepts) decodes to.
bool isByteForByte(std::string_view bytes, const std::u32string& text) {
    if (text.size() != bytes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (text[i] != byteAt(bytes, i)) {
            return false;
        }
    }
    return true;
}

void checkUtf8(std::string_view body, const std::optional<std::u32string>& decoded) {
    std::string_view withoutBom = body;
    if (withoutBom.substr(0, utf8Bom.size()) == utf8Bom) {
        withoutBom.remove_prefix(utf8Bom.size());
    }
    require(decoded.has_value() == isWellFormedUtf8(withoutBom),
            "UTF-8 decoding accepts exactly the well-formed bodies");
    if (!decoded) {
        return;
    }
    require(std::all_of(decoded->begin(), decoded->end(),
                        [](char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }),
            "UTF-8 decoding yields scalar values only");
    require(encodeUtf8(*decoded) == withoutBom, "UTF-8 decoding re-encodes to the body less a leading BOM");
}

void checkAscii(std::string_view body, const std::optional<std::u32string>& decoded) {
    const bool sevenBit =
        std::all_of(body.begin(), body.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
    require(decoded.has_value() == sevenBit, "US-ASCII decoding accepts exactly the 7-bit bodies");
    if (decoded) {
        require(isByteForByte(body, *decoded), "US-ASCII decoding is byte for byte");
    }
}

// A Content-Type taken from the input may name any charset, or none: the result is a refusal or what
// one of the three known decodings gives.
void checkAnyCharset(std::string_view body, const std::optional<std::u32string>& decoded) {
    if (!decoded) {
        return;
    }
    for (const std::string_view known :
         {"text/xml; charset=utf-8", "text/xml; charset=iso-8859-1", "text/xml; charset=us-ascii"}) {
        if (device::decodeBody(body, known) == decoded) {
            return;
        }
    }
    require(false, "a decoded body matches the UTF-8, ISO-8859-1 or US-ASCII decoding");
}

} // namespace

void checkDecoding(std::string_view body, Announced announced, const std::optional<std::u32string>& decoded) {
    switch (announced) {
    case Announced::utf8:
        checkUtf8(body, decoded);
        return;
    case Announced::latin1:
        require(decoded.has_value(), "ISO-8859-1 decoding accepts every body");
        require(isByteForByte(body, *decoded), "ISO-8859-1 decoding is 1:1 in length and value");
        return;
    case Announced::ascii:
        checkAscii(body, decoded);
        return;
    case Announced::unknown:
        require(!decoded.has_value(), "an unknown charset is refused");
        return;
    case Announced::fromInput:
        checkAnyCharset(body, decoded);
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
    require(decoded == text, "valid UTF-8 decodes to its scalar values");
}

} // namespace fuzz
