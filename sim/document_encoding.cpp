// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "document_encoding.h"

#include "base/state_document.h"

namespace sim {

// Renders the relays as XML text and converts it when an encoder is set; the constructor reads
// encoder_, not the moved-from argument, which works because encoder_ is declared before
// contentType_.
DocumentEncoding::DocumentEncoding(CharsetEncoder encoder)
    : encoder_(std::move(encoder))
    , contentType_("text/xml; charset=" + encoder_->charset()) {}

std::optional<std::string> DocumentEncoding::document(const RelaySet& relays) const {
    std::array<RelayText, relayCount> texts;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        texts.at(i) = RelayText{xmlEscape(relays.at(i).name), relays.at(i).on ? "1" : "0"};
    }
    DocumentLayout layout; // labelled utf-8 unless converted
    if (!encoder_) {
        return stateDocument(texts, layout);
    }
    // Set before stateDocument runs, so the text being converted already carries the label.
    layout.encodingLabel = encoder_->charset();
    return encoder_->encode(stateDocument(texts, layout));
}

} // namespace sim
