#include "body_decoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace device {
namespace {

enum class Charset { utf8, latin1, ascii };

struct CharsetName {
    std::string_view name; // lower case
    Charset charset;
};

// The names under which servers announce the three charsets we decode.
constexpr std::array charsetNames{
    CharsetName{"utf-8", Charset::utf8},
    CharsetName{"utf8", Charset::utf8},
    CharsetName{"unicode-1-1-utf-8", Charset::utf8},
    CharsetName{"iso-8859-1", Charset::latin1},
    CharsetName{"iso8859-1", Charset::latin1},
    CharsetName{"iso_8859-1", Charset::latin1},
    CharsetName{"iso_8859-1:1987", Charset::latin1},
    CharsetName{"iso88591", Charset::latin1},
    CharsetName{"latin1", Charset::latin1},
    CharsetName{"latin-1", Charset::latin1},
    CharsetName{"l1", Charset::latin1},
    CharsetName{"iso-ir-100", Charset::latin1},
    CharsetName{"cp819", Charset::latin1},
    CharsetName{"ibm819", Charset::latin1},
    CharsetName{"csisolatin1", Charset::latin1},
    CharsetName{"us-ascii", Charset::ascii},
    CharsetName{"ascii", Charset::ascii},
    CharsetName{"us", Charset::ascii},
    CharsetName{"iso646-us", Charset::ascii},
    CharsetName{"iso-ir-6", Charset::ascii},
    CharsetName{"ansi_x3.4-1968", Charset::ascii},
    CharsetName{"ansi_x3.4-1986", Charset::ascii},
    CharsetName{"iso_646.irv:1991", Charset::ascii},
    CharsetName{"cp367", Charset::ascii},
    CharsetName{"ibm367", Charset::ascii},
    CharsetName{"csascii", Charset::ascii},
};

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads one parameter value starting at text[pos], plain token or quoted string, and leaves pos on
// the ';' that ends it (or at the end).
std::string readValue(std::string_view text, std::size_t& pos) {
    std::string value;
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    if (pos < text.size() && text[pos] == '"') {
        ++pos;
        while (pos < text.size() && text[pos] != '"') {
            if (text[pos] == '\\' && pos + 1 < text.size()) {
                ++pos;
            }
            value.push_back(text[pos]);
            ++pos;
        }
        while (pos < text.size() && text[pos] != ';') {
            ++pos;
        }
        return value;
    }
    const auto end = std::min(text.find(';', pos), text.size());
    value = std::string(trimmed(text.substr(pos, end - pos)));
    pos = end;
    return value;
}

// The charset parameter of a Content-Type value; empty when there is none.
std::string charsetParameter(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    while (pos < contentType.size()) {
        ++pos; // past ';'
        const auto equals = contentType.find('=', pos);
        const auto nextSemicolon = contentType.find(';', pos);
        if (equals == std::string_view::npos || equals > nextSemicolon) {
            pos = nextSemicolon;
            continue;
        }
        const auto name = trimmed(contentType.substr(pos, equals - pos));
        pos = equals + 1;
        auto value = readValue(contentType, pos);
        if (equalsIgnoringCase(name, "charset")) {
            return value;
        }
    }
    return {};
}

std::optional<Charset> charsetFor(std::string_view contentType) {
    const auto name = charsetParameter(contentType);
    if (name.empty()) {
        return Charset::utf8;
    }
    for (const auto& entry : charsetNames) {
        if (equalsIgnoringCase(name, entry.name)) {
            return entry.charset;
        }
    }
    return std::nullopt;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
    if (bytes.substr(0, utf8Bom.size()) == utf8Bom) {
        bytes.remove_prefix(utf8Bom.size());
    }
    // Never more code points than bytes: write into place and cut to length at the end.
    std::u32string text(bytes.size(), U'\0');
    char32_t* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // State documents are nearly all ASCII: copy such runs eight bytes at a time while no byte has
        // its high bit set, without the multi-byte checks.
        while (size - i >= 8) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, in + i, sizeof chunk);
            if ((chunk & 0x8080808080808080u) != 0) {
                break;
            }
            for (std::size_t k = 0; k < 8; ++k) {
                out[k] = in[i + k];
            }
            out += 8;
            i += 8;
        }
        while (i < size && in[i] < 0x80) {
            *out++ = in[i++];
        }
        if (i == size) {
            break;
        }
        const unsigned char lead = in[i];
        std::size_t extra = 0;
        char32_t codePoint = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            codePoint = lead & 0x1Fu;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            codePoint = lead & 0x0Fu;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            codePoint = lead & 0x07u;
            minimum = 0x10000;
        } else {
            return std::nullopt; // continuation byte, C0/C1 overlong lead, or F5..FF
        }
        if (size - i <= extra) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char next = in[i + k];
            if ((next & 0xC0u) != 0x80u) {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return std::nullopt;
        }
        *out++ = codePoint;
        i += extra + 1;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::u32string decodeLatin1(std::string_view bytes) {
    std::u32string text(bytes.size(), U'\0');
    std::transform(bytes.begin(), bytes.end(), text.begin(),
                   [](char c) { return static_cast<char32_t>(static_cast<unsigned char>(c)); });
    return text;
}

std::optional<std::u32string> decodeAscii(std::string_view bytes) {
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<std::uint8_t>(c) > 0x7F; })) {
        return std::nullopt;
    }
    return decodeLatin1(bytes);
}

} // namespace

std::optional<std::u32string> decodeBody(std::string_view bytes, std::string_view contentType) {
    const auto charset = charsetFor(contentType);
    if (!charset) {
        return std::nullopt;
    }
    switch (*charset) {
    case Charset::utf8:
        return decodeUtf8(bytes);
    case Charset::latin1:
        return decodeLatin1(bytes);
    case Charset::ascii:
        return decodeAscii(bytes);
    }
    return std::nullopt;
}

} // namespace device
