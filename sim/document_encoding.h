// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "charset_encoder.h"
#include "relay_bank.h"

#include <optional>
#include <string>

namespace sim {

// How the state document goes out: as UTF-8, or converted to another character set, labelled so in
// both the Content-Type and the XML declaration.
class DocumentEncoding {
public:
    // UTF-8, labelled "utf-8".
    DocumentEncoding() = default;
    explicit DocumentEncoding(CharsetEncoder encoder);

    // "text/xml; charset=LABEL"
    [[nodiscard]] const std::string& contentType() const { return contentType_; }
    // The document's bytes; nullopt when a relay name cannot be represented in the character set.
    [[nodiscard]] std::optional<std::string> document(const RelaySet& relays) const;

private:
    std::optional<CharsetEncoder> encoder_; // none: UTF-8 as it is
    std::string contentType_ = "text/xml; charset=utf-8";
};

} // namespace sim
