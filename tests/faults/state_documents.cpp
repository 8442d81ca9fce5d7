// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "state_documents.h"

#include <QString>
#include <QStringEncoder>

namespace faults {

using support::codePoints;

RelayFaces numberedRelays(std::u32string_view prefix) {
    RelayFaces relays;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // i counts from 0, so the prefix "Field " gives "Field 1" for the first relay.
        relays.at(i).name = std::u32string(prefix) + QString::number(i + 1).toStdU32String();
        relays.at(i).state = i % 2 == 0 ? panel::checkChecked : panel::checkClear;
    }
    return relays;
}

RelayFaces defaultRelays() {
    RelayFaces relays;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // Only the name is set; the state stays at RelayFace's own initial value.
        relays.at(i).name = codePoints(sim::defaultRelayNames().at(i));
    }
    return relays;
}

std::u32string stateDocument(const RelayFaces& relays, const DocumentShape& shape) {
    std::array<sim::RelayText, sim::relayCount> texts;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        texts.at(i) = sim::RelayText{utf8(relays.at(i).name), std::to_string(relays.at(i).state)};
    }
    // The comment is written even for empty padding, as "<!---->". Padding that holds "-->" would
    // end it early.
    const std::string prelude = "<!--" + utf8(shape.padding) + "-->\n";
    const std::string afterElement = utf8(shape.between);
    sim::DocumentLayout layout;
    layout.encodingLabel = shape.encodingLabel;
    layout.prelude = prelude;
    layout.afterElement = afterElement;
    return codePoints(sim::stateDocument(texts, layout));
}

std::size_t lastStatePosition(std::u32string_view document) {
    // The last "<State>" opens relay 16's state ("</State>" holds "State>" too, hence the "<").
    const std::size_t at = document.rfind(U"<State>");
    if (at == std::u32string_view::npos) {
        return 0;
    }
    // For "<State>" at index 100, "State>" starts at 1-based position 102; adding its 6 characters
    // gives 108, the first character of the state text.
    const std::size_t markerPosition = at + 2; // 1-based, of "State>"
    return markerPosition + std::u32string_view(U"State>").size();
}

// The document must hold a "<State>" with a "</" after it. With the state text at position 108 and
// one digit long, the search starts at index 107, finds "</" at 108 and keeps 110 characters.
std::u32string cutAfterLastState(std::u32string_view document) {
    const std::size_t stateAt = lastStatePosition(document);
    const std::size_t close = document.find(U"</", stateAt - 1);
    return std::u32string(document.substr(0, close + 2));
}

std::string latin1(std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        // Keeps the low eight bits only: U+00FC becomes byte FC, but U+20AC would turn into AC.
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    }
    return bytes;
}

std::string encoded(std::u32string_view text, const char* charset) {
    QStringEncoder encoder(charset);
    if (!encoder.isValid()) {
        return {};
    }
    // The size is passed because a string view need not end in a null character, and so that
    // embedded ones are kept.
    const QByteArray bytes =
        encoder.encode(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())));
    return bytes.toStdString();
}

} // namespace faults
