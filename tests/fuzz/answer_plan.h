// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// How the body's end is told on the wire.
enum class Framing { asWritten, contentLength, chunked, untilClose };

// The content codings the target can apply itself.
enum class Coding { identity, gzip, deflate, br, zstd };

// An answer for the client as one fuzzer input describes it; see tst_fuzz_http_answer.cpp.
struct AnswerPlan {
    Framing framing = Framing::asWritten;
    std::size_t cut = 0; // bytes dropped from the end of the answer
    std::size_t chunkSize = 1;
    int gzipMembers = 1;                // that each gzip coding writes, the document split between them
    std::string_view written;           // asWritten: all that is sent, before the cut
    std::vector<std::string> headLines; // the others: status line and header lines, without line ends
    std::string document;               // the others: what the body holds before any coding
};

[[nodiscard]] AnswerPlan readPlan(std::string_view input);

// The codings the head's Content-Encoding fields name, in the order they were applied; nothing when one
// is not a coding the target can apply, or there are too many to apply quickly.
[[nodiscard]] std::optional<std::vector<Coding>> namedCodings(const std::vector<std::string>& headLines);

struct Answer {
    std::string bytes;                  // what the peer sends, cut short where the plan says so
    std::size_t headBytes = 0;          // of the uncut answer: through the blank line; 0 for asWritten
    std::vector<std::string> headLines; // the plan's, and the framing's own field
};

// The plan's answer: a head of its lines and the framing's field, and the document under the codings
// the head names (as it stands when they are not all known), framed as planned.
[[nodiscard]] Answer buildAnswer(const AnswerPlan& plan);

// A head whose answer the client must read as any HTTP client would: an HTTP/1.x status line for an
// answer with a body, only fields that leave the framing and the codings to the target (codings it
// applies, no more than the client undoes), each field a token, a colon and visible text.
[[nodiscard]] bool isPlainHead(const std::vector<std::string>& headLines, Framing framing);

// A Content-Encoding field names a coding no decoder has.
[[nodiscard]] bool namesUnknownCoding(const std::vector<std::string>& headLines);

// The status line is HTTP/1.x with a final status (200 or more): the head is the answer's own.
[[nodiscard]] bool hasFinalStatus(const std::vector<std::string>& headLines);

} // namespace fuzz
