#include "plain_scan.h"

#include <cstdint>
#include <cstring>

namespace bench {
namespace {

constexpr std::array<std::u32string_view, 16> relayKeys{
    U"Relay1", U"Relay2",  U"Relay3",  U"Relay4",  U"Relay5",  U"Relay6",  U"Relay7",  U"Relay8",
    U"Relay9", U"Relay10", U"Relay11", U"Relay12", U"Relay13", U"Relay14", U"Relay15", U"Relay16"};

// Strict UTF-8 (shortest forms, no surrogates, nothing above U+10FFFF) written straight into a buffer
// sized for the worst case.
bool decodeUtf8(std::string_view bytes, std::u32string& text) {
    text.resize(bytes.size());
    char32_t* out = text.data();
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = in + bytes.size();
    while (in < end) {
        // Eight ASCII bytes at a time: the bulk of any state document.
        while (end - in >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, in, sizeof word);
            if ((word & 0x8080808080808080u) != 0) {
                break;
            }
            for (int k = 0; k < 8; ++k) {
                out[k] = in[k];
            }
            in += 8;
            out += 8;
        }
        if (in == end) {
            break;
        }
        const std::uint8_t lead = *in;
        if (lead < 0x80) {
            *out++ = lead;
            ++in;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1Fu, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0Fu, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07u, minimum = 0x10000;
        } else {
            return false;
        }
        if (end - in <= extra) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((in[k] & 0xC0u) != 0x80u) {
                return false;
            }
            c = (c << 6) | (in[k] & 0x3Fu);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        *out++ = c;
        in += extra + 1;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

std::optional<int> parseNumber(std::u32string_view text) {
    while (!text.empty() && (text.front() == U' ' || text.front() == U'\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == U' ' || text.back() == U'\t')) {
        text.remove_suffix(1);
    }
    const bool negative = !text.empty() && text.front() == U'-';
    if (!text.empty() && (text.front() == U'-' || text.front() == U'+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (const char32_t c : text) {
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<int>(c - U'0');
    }
    return negative ? -value : value;
}

} // namespace

std::optional<PlainRelays> plainScan(std::string_view bytes, std::u32string& text) {
    if (!decodeUtf8(bytes, text)) {
        return std::nullopt;
    }
    const std::u32string_view document = text;
    constexpr auto npos = std::u32string_view::npos;
    PlainRelays relays;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        const auto key = document.find(relayKeys[i], cursor);
        const auto name = key == npos ? npos : document.find(U"Name>", key + relayKeys[i].size());
        const auto nameEnd = name == npos ? npos : document.find(U"</", name + 5);
        const auto state = name == npos ? npos : document.find(U"State>", name + 5);
        const auto stateEnd = state == npos ? npos : document.find(U"</", state + 6);
        if (nameEnd == npos || stateEnd == npos) {
            return std::nullopt;
        }
        const auto value = parseNumber(document.substr(state + 6, stateEnd - state - 6));
        if (!value) {
            return std::nullopt;
        }
        relays[i] = {document.substr(name + 5, nameEnd - name - 5), *value};
        cursor = state + 6;
    }
    return relays;
}

} // namespace bench
