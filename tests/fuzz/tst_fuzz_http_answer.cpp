// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// libFuzzer target: a module's answer as the client reads it, from the bytes on the wire to the body
// handed to decoding. Each input is one answer that a scripted peer on 127.0.0.1 sends to the real
// device::HttpClient::get, over a connection of its own: libcurl's parsing, the checks on the head, the
// size cap and content decoding all run.
//
// Input: four bytes, then text. Byte 0: the low two bits pick the framing: 0 sends the text as it
// stands; 1 (Content-Length), 2 (chunked) and 3 (until the close) read it as head lines up to the first
// empty one and then the body text, send the lines with CRLF and the framing's field, and the body
// text, repeated as byte 1's low five bits say (at least once), as the document: under the codings the
// head's Content-Encoding fields name, where all are ones the target applies, and framed. Bit 2 of
// byte 0 cuts the answer short by byte 3 + 1 bytes, bit 3 writes each gzip coding as two members;
// byte 2 + 1 is the chunk size. Seeds start with four printable bytes, so "1A??" is an answer with a
// Content-Length that is not cut.

#include "answer_peer.h"
#include "answer_plan.h"
#include "content_length_oracle.h"
#include "device/http_client.h"
#include "fuzz_check.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Framing;
using fuzz::require;
using namespace std::chrono_literals;

// Small, so that inputs reach it: a body is counted after decoding, against this cap.
constexpr std::size_t maxBodyBytes = 8192;
// The peer always closes at once after its answer, so no exchange should ever wait for these.
constexpr device::HttpLimits limits{1000ms, 2000ms, maxBodyBytes};

// The CRLF after the last chunk's data, the closing chunk and the blank line after it: a cut of no
// more than these leaves every byte of the data arrived.
constexpr std::size_t chunkedEndBytes = 7;

bool onlyIdentity(const std::vector<fuzz::Coding>& codings) {
    return std::ranges::all_of(codings, [](fuzz::Coding c) { return c == fuzz::Coding::identity; });
}

void checkAnswer(const fuzz::AnswerPlan& plan, const fuzz::Answer& answer,
                 const std::optional<device::HttpResponse>& response) {
    require(!response || response->body.size() <= maxBodyBytes, "no body exceeds the cap");
    if (plan.framing == Framing::asWritten) {
        return;
    }
    require(!response || !fuzz::contentLengthUnusable(answer.headLines),
            "Content-Length values that are no length or disagree give no body");
    const bool headCut = answer.bytes.size() < answer.headBytes;
    require(!response || !headCut, "an answer cut inside its head gives no body");
    require(!response || !fuzz::hasFinalStatus(plan.headLines) || !fuzz::namesUnknownCoding(plan.headLines),
            "a coding no decoder has gives no body");
    if (headCut || !fuzz::isPlainHead(plan.headLines, plan.framing)) {
        return;
    }

    const std::vector<fuzz::Coding> codings = *fuzz::namedCodings(plan.headLines);
    if (plan.cut == 0) {
        if (plan.document.size() > maxBodyBytes) {
            require(!response, "a document past the cap gives no body");
        } else {
            require(response.has_value(), "a well-formed answer gives a body");
            require(response->body == plan.document, "a well-formed answer's body is its document");
        }
    } else if (plan.framing == Framing::contentLength) {
        require(!response, "a body shorter than its Content-Length gives nothing");
    } else if (plan.framing == Framing::chunked && plan.cut > chunkedEndBytes) {
        require(!response, "a chunked body cut short gives nothing");
    } else if (plan.framing == Framing::untilClose && onlyIdentity(codings)) {
        const std::string_view arrived = std::string_view(answer.bytes).substr(answer.headBytes);
        if (arrived.size() <= maxBodyBytes) {
            require(response.has_value() && response->body == arrived,
                    "an uncoded body read until the close is all that came");
        }
    } else if (plan.framing == Framing::untilClose) {
        require(!response, "a coded body cut short, whose last stream has not ended, gives nothing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const device::CurlGlobal curl;
    static fuzz::AnswerPeer peer;
    require(curl.ok() && peer.listening(), "libcurl and the peer are set up");

    const fuzz::AnswerPlan plan = fuzz::readPlan(std::string_view(reinterpret_cast<const char*>(data), size));
    const fuzz::Answer answer = fuzz::buildAnswer(plan);
    const device::HttpClient client(limits);
    const auto response = client.get(peer.offer(answer.bytes));
    checkAnswer(plan, answer, response);
    return 0;
}
