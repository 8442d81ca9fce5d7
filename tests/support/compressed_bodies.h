// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bodies in the content codings a server may apply, made with the libraries' own encoders.
namespace support {

// The deflate stream's wrappings a server may send: gzip (RFC 1952); the zlib format (RFC 1950), which
// is what "deflate" means in HTTP; and the bare stream, which some servers send as "deflate" instead.
enum class Wrapping { gzip, zlib, raw };

// The bytes compressed with zlib at its best compression.
[[nodiscard]] std::string compressed(std::string_view bytes, Wrapping wrapping);

// What a server that flushed its stream after the first `length` bytes had sent by then: all of those
// bytes decode from it, but the stream has not ended.
[[nodiscard]] std::string flushedPrefix(std::string_view bytes, std::size_t length, Wrapping wrapping);

// `count` zero bytes compressed, made without ever holding them: a small body that unpacks far past
// any cap.
[[nodiscard]] std::string compressedZeros(std::size_t count, Wrapping wrapping);

// The bytes in br (RFC 7932) at its best compression, and in one zstd frame (RFC 8878) at level 19.
[[nodiscard]] std::string brotliCompressed(std::string_view bytes);
[[nodiscard]] std::string zstdCompressed(std::string_view bytes);

} // namespace support
