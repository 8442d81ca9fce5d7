// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace faults {

// The deflate stream's wrappings a server may send: gzip (RFC 1952); the zlib format (RFC 1950), which
// is what "deflate" means in HTTP; and the bare stream, which some servers send as "deflate" instead.
enum class Wrapping { gzip, zlib, raw };

// The bytes compressed with zlib at its best compression.
[[nodiscard]] std::string compressed(std::string_view bytes, Wrapping wrapping);

// `count` zero bytes compressed, made without ever holding them: a small body that unpacks far past
// any cap.
[[nodiscard]] std::string compressedZeros(std::size_t count, Wrapping wrapping);

} // namespace faults
