// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "document_encoding.h"

#include "state_document.h"

namespace sim {

DocumentEncoding::DocumentEncoding(CharsetEncoder encoder)
    : encoder_(std::move(encoder))
    , label_(encoder_->charset())
    , contentType_("text/xml; charset=" + label_) {}

std::optional<std::string> DocumentEncoding::document(const RelaySet& relays) const {
    std::string utf8 = stateDocument(relays, label_);
    if (!encoder_) {
        return utf8;
    }
    return encoder_->encode(utf8);
}

} // namespace sim
