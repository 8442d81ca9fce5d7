// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace device {

// The content codings the panel can undo.
enum class Coding { gzip, deflate, brotli, zstd };

// Takes each piece a decoder produces; returning false stops the decoder.
using DecodedPiece = std::function<bool(std::string_view piece)>;

// One coding's stream, fed its bytes in whatever pieces they arrive: what it produces, and whether it
// fails or ends, never depends on where the pieces were split.
class CodingDecoder {
public:
    virtual ~CodingDecoder() = default;
    CodingDecoder(const CodingDecoder&) = delete;
    CodingDecoder& operator=(const CodingDecoder&) = delete;

    // False when the bytes break the stream or `output` stopped it.
    [[nodiscard]] virtual bool decode(std::string_view bytes, const DecodedPiece& output) = 0;
    // The stream has reached the end its format marks, checksum included where it has one: only then
    // is what it produced whole.
    [[nodiscard]] virtual bool ended() const = 0;

protected:
    CodingDecoder() = default;
};

// nullptr when the library cannot set up a decoder.
[[nodiscard]] std::unique_ptr<CodingDecoder> makeDecoder(Coding coding);

} // namespace device
