// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "answer_plan.h"

#include "compressed_bodies.h"
#include "device/ascii_text.h"
#include "http_answers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace fuzz {
namespace {

namespace ascii = device::ascii;

constexpr std::size_t prefixBytes = 4;
// A chain longer than this is not encoded: each coding of a large document costs a pass over it.
constexpr std::size_t maxCodingsToApply = 8;
// The client refuses a body of more codings than this, identity counted.
constexpr std::size_t maxCodingsStacked = 5;

std::uint8_t byteAt(std::string_view input, std::size_t i) {
    return static_cast<std::uint8_t>(input[i]);
}

// The field's name when the line is "name:value", in lower case; nothing otherwise.
std::optional<std::string> fieldName(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string name(line.substr(0, colon));
    std::ranges::transform(name, name.begin(), ascii::lower);
    return name;
}

std::string_view fieldValue(std::string_view line) {
    return line.substr(line.find(':') + 1);
}

std::optional<Coding> codingNamed(std::string_view token) {
    constexpr std::array<std::pair<std::string_view, Coding>, 7> names{{
        {"identity", Coding::identity},
        {"none", Coding::identity},
        {"gzip", Coding::gzip},
        {"x-gzip", Coding::gzip},
        {"deflate", Coding::deflate},
        {"br", Coding::br},
        {"zstd", Coding::zstd},
    }};
    for (const auto& [name, coding] : names) {
        if (ascii::equalsIgnoringCase(token, name)) {
            return coding;
        }
    }
    return std::nullopt;
}

// The elements of a field's comma-separated list, blanks around them dropped; empty ones say nothing.
std::vector<std::string_view> listElements(std::string_view value) {
    std::vector<std::string_view> elements;
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto comma = std::min(value.find(',', start), value.size());
        if (const std::string_view element = ascii::trimmed(value.substr(start, comma - start));
            !element.empty()) {
            elements.push_back(element);
        }
        start = comma + 1;
    }
    return elements;
}

// The codings one field's value lists; nothing when one is no coding we apply.
std::optional<std::vector<Coding>> codingsListed(std::string_view value) {
    std::vector<Coding> codings;
    for (const std::string_view element : listElements(value)) {
        const auto coding = codingNamed(element);
        if (!coding) {
            return std::nullopt;
        }
        codings.push_back(*coding);
    }
    return codings;
}

// gzip in two members, the document split in the middle: still the document, as gzip reads it.
std::string gzipInTwoMembers(std::string_view bytes) {
    const std::size_t half = bytes.size() / 2;
    return support::compressed(bytes.substr(0, half), support::Wrapping::gzip) +
           support::compressed(bytes.substr(half), support::Wrapping::gzip);
}

std::string encoded(std::string bytes, Coding coding, bool twoMembers) {
    switch (coding) {
    case Coding::identity:
        return bytes;
    case Coding::gzip:
        return twoMembers ? gzipInTwoMembers(bytes) : support::compressed(bytes, support::Wrapping::gzip);
    case Coding::deflate:
        return support::compressed(bytes, support::Wrapping::zlib);
    case Coding::br:
        return support::brotliCompressed(bytes, support::Effort::quick);
    case Coding::zstd:
        return support::zstdCompressed(bytes, support::Effort::quick);
    }
    return bytes;
}

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isVisibleOrBlank(char c) {
    return (c >= ' ' && c <= '~') || c == '\t';
}

// "HTTP/1.x NNN reason" with a status that carries a body; HTTP/1.0 knows no chunked coding.
bool isStatusLineWithBody(std::string_view line, Framing framing) {
    const bool http11 = line.starts_with("HTTP/1.1 ");
    if (!http11 && (!line.starts_with("HTTP/1.0 ") || framing == Framing::chunked)) {
        return false;
    }
    const std::string_view rest = line.substr(9);
    if (rest.size() < 3 ||
        !std::all_of(rest.begin(), rest.begin() + 3, [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const std::string_view code = rest.substr(0, 3);
    const std::string_view reason = rest.substr(3);
    return code >= "200" && code <= "599" && code != "204" && code != "304" &&
           (reason.empty() || (reason.front() == ' ' && std::ranges::all_of(reason, isVisibleOrBlank)));
}

// Fields that say nothing about the framing or the coding of the body.
bool isInertField(std::string_view name) {
    constexpr std::array<std::string_view, 10> inert{
        "content-type",  "server", "date",   "cache-control", "expires",
        "last-modified", "etag",   "pragma", "vary",          "www-authenticate",
    };
    return std::ranges::find(inert, name) != inert.end() || name.starts_with("x-");
}

} // namespace

// Four bytes, then the text: byte 0 the framing (low two bits), whether the answer is cut (bit 2) and
// whether gzip comes in two members (bit 3), byte 1 how often the document repeats the body text (low five
// bits, at least once), byte 2 the chunk size less one, byte 3 the bytes cut less one.
AnswerPlan readPlan(std::string_view input) {
    AnswerPlan plan;
    if (input.size() < prefixBytes) {
        return plan;
    }
    constexpr std::array framings{Framing::asWritten, Framing::contentLength, Framing::chunked,
                                  Framing::untilClose};
    plan.framing = framings[byteAt(input, 0) & 0x03U];
    if ((byteAt(input, 0) & 0x04U) != 0) {
        plan.cut = std::size_t{byteAt(input, 3)} + 1;
    }
    plan.chunkSize = std::size_t{byteAt(input, 2)} + 1;
    plan.gzipMembers = (byteAt(input, 0) & 0x08U) != 0 ? 2 : 1;
    const std::string_view text = input.substr(prefixBytes);
    if (plan.framing == Framing::asWritten) {
        plan.written = text;
        return plan;
    }

    // Lines end at LF; carriage returns are dropped, so that no line is taken for the blank one.
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, end - start));
        std::erase(line, '\r');
        start = end + 1;
        if (line.empty()) {
            break;
        }
        plan.headLines.push_back(std::move(line));
    }
    const std::string_view body = start < text.size() ? text.substr(start) : std::string_view{};
    const unsigned repeats = std::max(byteAt(input, 1) & 0x1FU, 1U);
    plan.document.reserve(body.size() * repeats);
    for (unsigned i = 0; i < repeats; ++i) {
        plan.document += body;
    }
    return plan;
}

std::optional<std::vector<Coding>> namedCodings(const std::vector<std::string>& headLines) {
    std::vector<Coding> chain;
    for (std::size_t i = 1; i < headLines.size(); ++i) {
        if (fieldName(headLines[i]) != "content-encoding") {
            continue;
        }
        const auto listed = codingsListed(fieldValue(headLines[i]));
        if (!listed) {
            return std::nullopt;
        }
        chain.insert(chain.end(), listed->begin(), listed->end());
    }
    if (chain.size() > maxCodingsToApply) {
        return std::nullopt;
    }
    return chain;
}

Answer buildAnswer(const AnswerPlan& plan) {
    Answer answer;
    if (plan.framing == Framing::asWritten) {
        answer.bytes = plan.written;
    } else {
        std::string body = plan.document;
        for (const Coding coding : namedCodings(plan.headLines).value_or(std::vector<Coding>{})) {
            body = encoded(std::move(body), coding, plan.gzipMembers == 2);
        }
        answer.headLines = plan.headLines;
        if (plan.framing == Framing::contentLength) {
            answer.headLines.push_back("Content-Length: " + std::to_string(body.size()));
        } else if (plan.framing == Framing::chunked) {
            answer.headLines.emplace_back("Transfer-Encoding: chunked");
            body = faults::chunked(body, plan.chunkSize);
        }
        for (const std::string& line : answer.headLines) {
            answer.bytes += line;
            answer.bytes += "\r\n";
        }
        answer.bytes += "\r\n";
        answer.headBytes = answer.bytes.size();
        answer.bytes += body;
    }
    answer.bytes.resize(answer.bytes.size() - std::min(plan.cut, answer.bytes.size()));
    return answer;
}

bool isPlainHead(const std::vector<std::string>& headLines, Framing framing) {
    if (headLines.empty() || !isStatusLineWithBody(headLines.front(), framing)) {
        return false;
    }
    std::size_t codings = 0;
    for (std::size_t i = 1; i < headLines.size(); ++i) {
        const std::string_view line = headLines[i];
        const auto name = fieldName(line);
        if (!name || name->empty() || !std::ranges::all_of(*name, isTokenChar) ||
            !std::ranges::all_of(fieldValue(line), isVisibleOrBlank)) {
            return false;
        }
        if (*name == "content-encoding") {
            const auto listed = codingsListed(fieldValue(line));
            codings += listed ? listed->size() : 0;
            if (!listed || codings > maxCodingsStacked) {
                return false;
            }
        } else if (!isInertField(*name)) {
            return false;
        }
    }
    return true;
}

bool namesUnknownCoding(const std::vector<std::string>& headLines) {
    for (std::size_t i = 1; i < headLines.size(); ++i) {
        if (fieldName(headLines[i]) == "content-encoding" &&
            std::ranges::any_of(listElements(fieldValue(headLines[i])),
                                [](std::string_view element) { return !codingNamed(element); })) {
            return true;
        }
    }
    return false;
}

bool hasFinalStatus(const std::vector<std::string>& headLines) {
    if (headLines.empty()) {
        return false;
    }
    const std::string_view line = headLines.front();
    return (line.starts_with("HTTP/1.1 ") || line.starts_with("HTTP/1.0 ")) && line.size() >= 12 &&
           std::all_of(line.begin() + 9, line.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }) &&
           line.substr(9, 3) >= "200";
}

} // namespace fuzz
