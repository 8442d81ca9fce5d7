#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace device {

// Decodes a response body to code points using the charset named in its Content-Type value (UTF-8,
// ISO-8859-1 and US-ASCII with their common aliases); UTF-8 when none is named. A leading UTF-8
// byte-order mark is dropped. nullopt for bytes that are invalid in that charset or an unknown charset.
[[nodiscard]] std::optional<std::u32string> decodeBody(std::string_view bytes, std::string_view contentType);

} // namespace device
