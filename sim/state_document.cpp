// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "state_document.h"

namespace sim {

// Builds the state document by plain appends, with each relay's name passed through xmlEscape so
// that it cannot break the markup around it. The encoding label is only written into the
// declaration; the text itself is not converted here.
std::string xmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Going byte by byte suits UTF-8: the bytes of a multi-byte character are all 0x80 or
        // above, so none matches a case.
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

std::string stateDocument(const RelaySet& relays, std::string_view encodingLabel) {
    std::string document = R"(<?xml version="1.0" encoding=")";
    document.append(encodingLabel).append("\"?>\n<CurrentState>\n");
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // Slots count from 0 and tags from 1, so slot 0 becomes Relay1.
        const std::string tag = "Relay" + std::to_string(i + 1);
        document.append("<").append(tag).append("><Name>").append(xmlEscape(relays.at(i).name));
        document.append("</Name><State>").append(relays.at(i).on ? "1" : "0").append("</State></");
        document.append(tag).append(">\n");
    }
    document += "</CurrentState>\n";
    return document;
}

} // namespace sim
