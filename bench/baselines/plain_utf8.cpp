// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "plain_utf8.h"

#include <cstdint>
#include <cstring>

namespace bench {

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

} // namespace bench
