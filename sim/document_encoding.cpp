// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "document_encoding.h"

#include "base/state_document.h"

namespace sim {

DocumentEncoding::DocumentEncoding(CharsetEncoder encoder)
    : encoder_(std::move(encoder))
    , label_(encoder_->charset())
    , contentType_("text/xml; charset=" + label_) {}

std::optional<std::string> DocumentEncoding::document(const RelaySet& relays) const {
    std::array<RelayText, relayCount> texts;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        texts.at(i) = RelayText{xmlEscape(relays.at(i).name), relays.at(i).on ? "1" : "0"};
    }
    DocumentLayout layout;
    layout.encodingLabel = label_;
    std::string utf8 = stateDocument(texts, layout);
    if (!encoder_) {
        return utf8;
    }
    return encoder_->encode(utf8);
}

} // namespace sim
