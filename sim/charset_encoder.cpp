// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "charset_encoder.h"

#include "iconv_handle.h"

#include <cerrno>

namespace sim {
namespace {

constexpr const char* fromCharset = "UTF-8";
// Doublings of the output buffer one step may ask for; the first size already fits four bytes a byte.
constexpr int maxGrowth = 8;

// One iconv call, repeated with a larger buffer while the output does not fit. in and inLeft are null
// for the final call that writes what a stateful set needs to return to its initial state. False on any
// other failure and when iconv reports a character converted irreversibly (replaced by another).
bool convert(iconv_t conversion, char** in, std::size_t* inLeft, std::string& out, std::size_t& used) {
    for (int growth = 0; growth <= maxGrowth; ++growth) {
        char* next = out.data() + used;
        std::size_t room = out.size() - used;
        const std::size_t result = ::iconv(conversion, in, inLeft, &next, &room);
        used = out.size() - room;
        if (result != static_cast<std::size_t>(-1)) {
            return result == 0;
        }
        if (errno != E2BIG) {
            return false; // EILSEQ: no representation, or not UTF-8; EINVAL: cut-off input
        }
        out.resize(out.size() * 2);
    }
    return false;
}

} // namespace

std::optional<CharsetEncoder> CharsetEncoder::open(std::string charset) {
    if (!IconvHandle(charset.c_str(), fromCharset).valid()) {
        return std::nullopt;
    }
    return CharsetEncoder(std::move(charset));
}

std::optional<std::string> CharsetEncoder::encode(std::string_view utf8) const {
    // A descriptor of its own per call: it carries shift state, so threads must not share one.
    const IconvHandle conversion(charset_.c_str(), fromCharset);
    if (!conversion.valid()) {
        return std::nullopt;
    }
    std::string out(utf8.size() * 4 + 16, '\0');
    std::size_t used = 0;
    // iconv takes char** for its input but does not write through it.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    if (!convert(conversion.get(), &in, &inLeft, out, used) ||
        !convert(conversion.get(), nullptr, nullptr, out, used)) {
        return std::nullopt;
    }
    out.resize(used);
    return out;
}

} // namespace sim
