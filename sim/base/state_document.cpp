// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "state_document.h"

#include <vector>

namespace sim {

// Builds the state document from the inside out: stateDocument makes one element per relay, and
// documentOf puts documentHead's text before them and the closing tag after. These steps only
// concatenate, so text holding markup characters has to pass through xmlEscape beforehand if the
// result is to be well-formed. The one shared state is the name table, built on the first call and
// constant afterwards.
const std::array<std::string, relayCount>& defaultRelayNames() {
    static const std::array<std::string, relayCount> names{
        "Pump",       "Fan",  "Heater", "Lights", "Küche",    "Garage Door", "Sprinkler", "Boiler",
        "Porch Lamp", "Vent", "Siren",  "Gate",   "Fountain", "Pool Filter", "Workshop",  "Attic Fan",
    };
    return names;
}

// Goes over the input once, so an ampersand it writes is not escaped again: R&D becomes R&amp;D.
// Escaping the result a second time would give R&amp;amp;D. UTF-8 multibyte characters pass
// unchanged, as none of their bytes equals an ASCII character.
std::string xmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

std::string relayElement(int relay, const RelayText& text) {
    const std::string tag = "Relay" + std::to_string(relay);
    std::string element = "<" + tag + "><Name>";
    element.append(text.name).append("</Name><State>").append(text.state).append("</State></");
    return element.append(tag).append(">");
}

std::string documentHead(const DocumentLayout& layout) {
    // Ends inside the encoding attribute; the append after the label closes its quote.
    std::string head = R"(<?xml version="1.0" encoding=")";
    return head.append(layout.encodingLabel)
        .append("\"?>\n")
        .append(layout.prelude)
        .append("<CurrentState>\n");
}

std::string documentOf(std::span<const std::string> elements, const DocumentLayout& layout) {
    std::string document = documentHead(layout);
    for (const std::string& element : elements) {
        document.append(element).append(layout.afterElement);
    }
    document += "</CurrentState>\n";
    return document;
}

std::string stateDocument(std::span<const RelayText, relayCount> relays, const DocumentLayout& layout) {
    std::vector<std::string> elements;
    elements.reserve(relays.size());
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // Relay numbers start at 1, so index 0 becomes Relay1.
        elements.push_back(relayElement(static_cast<int>(i + 1), relays[i]));
    }
    return documentOf(elements, layout);
}

} // namespace sim
