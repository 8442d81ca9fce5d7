// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <optional>
#include <string_view>

namespace device {

// Decodes a response body to text the way a web browser's request object does:
//   1. a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides, whatever else the answer says;
//   2. otherwise the charset parameter of the Content-Type value;
//   3. otherwise the encoding of the XML declaration the body starts with;
//   4. otherwise UTF-8.
// A label means what the Encoding Standard's table of labels says, or else what ICU's names say (see
// CharsetDecoder::named). Malformed or truncated sequences become U+FFFD. nullopt only for a charset
// no converter knows.
[[nodiscard]] std::optional<QString> decodeBody(std::string_view bytes, std::string_view contentType);

} // namespace device
