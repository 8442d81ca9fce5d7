// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace device {

class CodingDecoder;

// Undoes a body's Content-Encoding as its blocks arrive, and tells at the end whether the body came
// whole: every coding's stream reached its own end. A body cut short inside a stream is broken, never
// a shorter document; how the blocks were split never changes the outcome.
//
// The codings are gzip (x-gzip), deflate, br and zstd, any chain of them in the order the server
// applied them (undone in reverse), and identity (none), which changes nothing. A name no decoder has,
// or more codings than libcurl takes on one body, breaks it.
class ContentDecoding {
public:
    // `contentEncoding`: the field's value, several fields joined by commas; `maxBytes`: the most the
    // body may unpack to, and every inner coding's stream on its way there too.
    ContentDecoding(std::string_view contentEncoding, std::size_t maxBytes);
    ~ContentDecoding();
    ContentDecoding(const ContentDecoding&) = delete;
    ContentDecoding& operator=(const ContentDecoding&) = delete;

    // The body's next block. False, now and for every later block, once the body cannot be read:
    // an unknown coding, a broken stream, or more than maxBytes; the decoder then stops at once.
    bool add(std::string_view block);
    // Nothing failed and every stream has ended.
    [[nodiscard]] bool complete() const;
    // The bytes decoded so far.
    [[nodiscard]] const std::string& body() const { return body_; }
    [[nodiscard]] std::string takeBody() { return std::move(body_); }

private:
    struct Stage {
        std::unique_ptr<CodingDecoder> decoder;
        std::size_t produced = 0;
    };

    // Feeds stage `index` (the body, past the last one).
    bool pass(std::size_t index, std::string_view bytes);

    std::vector<Stage> stages_; // the last coding applied first
    std::string body_;
    std::size_t maxBytes_;
    bool failed_ = false;
};

} // namespace device
