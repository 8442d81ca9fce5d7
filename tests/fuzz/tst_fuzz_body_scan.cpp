// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// libFuzzer target: a module's answer as the panel meets it, from the body's bytes to the check boxes.
//
// Input: one selector byte, then the body. The selector's low three bits pick the Content-Type from
// contentTypes; for the last entry the body's first line is the Content-Type itself. The selectors
// 0x38 … 0x3F ('8', '9', ...) also put the decoded text behind filler that the scan's positions cannot
// reach past, 0x40 … 0x47 ('@', 'A', ...) behind the same number of characters outside the BMP, two
// UTF-16 units each; they are few, because such a document costs much more to scan. So a seed file
// starts with a printable selector: '0' … '7' pick a Content-Type, '8' and '9' are '0' and '1' behind
// filler, '@' and 'A' the same behind characters outside the BMP.

#include "decoding_properties.h"
#include "device/body_decoding.h"
#include "fuzz_check.h"
#include "scan_properties.h"
#include "update_pass_check.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::Announced;

struct ContentTypeCase {
    std::string_view value;
    Announced charset;
};

// What a module, or something in front of it, may send.
constexpr std::array<ContentTypeCase, 8> contentTypes{{
    {"text/xml; charset=utf-8", Announced::utf8},
    {"text/xml", Announced::none},
    {"", Announced::none},
    {"text/xml; charset=ISO-8859-1", Announced::windows1252},
    {"text/html;charset=\"latin1\"", Announced::windows1252},
    {"text/xml; charset=US-ASCII", Announced::windows1252},
    {"text/xml; charset=x-no-such-charset", Announced::unknown},
    {"", Announced::fromInput},
}};

// No '<' and no first letter of a marker, so every marker and every "</" lies beyond position 32771.
// That is out of reach also for the name's fallback start at position 5: in the text from there, the
// filler takes positions 1 … 32767, so the first "</" comes after the last position the scan can keep.
constexpr qsizetype fillerLength = 32771;

// Built once: every input that takes the filler path would otherwise build 32,771 characters anew.
const QString& filler(bool outsideBmp) {
    static const QString spaces(fillerLength, QLatin1Char(' '));
    static const QString outside = QString::fromUcs4(U"\U0001F50C", 1).repeated(fillerLength);
    return outsideBmp ? outside : spaces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto selector = static_cast<std::uint8_t>(input.front());
    const ContentTypeCase& contentType = contentTypes[selector & 0x07u];
    const bool behindFiller = (selector & 0xF8u) == 0x38u || (selector & 0xF8u) == 0x40u;
    const bool fillerOutsideBmp = (selector & 0xF8u) == 0x40u;

    std::string_view body = input.substr(1);
    std::string_view contentTypeValue = contentType.value;
    if (contentType.charset == Announced::fromInput) {
        const auto lineEnd = std::min(body.find('\n'), body.size());
        contentTypeValue = body.substr(0, lineEnd);
        body.remove_prefix(std::min(lineEnd + 1, body.size()));
    }

    const auto decoded = device::decodeBody(body, contentTypeValue);
    fuzz::checkDecoding(body, contentType.charset, decoded);
    fuzz::checkUtf8Acceptance(body);
    if (!decoded) {
        return 0;
    }

    const QString document = behindFiller ? filler(fillerOutsideBmp) + *decoded : *decoded;
    const auto record = fuzz::scanAllRelays(document);
    fuzz::checkScanResults(document.toStdU32String(), record);
    if (behindFiller) {
        fuzz::require(record.relays.empty(),
                      "a document whose markers all lie beyond position 32767 fails in relay 1's name");
    }
    fuzz::checkUpdatePass(document, record);
    return 0;
}
