// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Writes the window's layout table as JSON to the file named by its one argument, so that the Python
// drivers aim at the controls where the program itself puts them (window_layout.py reads it).

#include "ui/form1_layout.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            std::array<char, 7> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(c));
            out += escaped.data();
        } else {
            out += c; // UTF-8 passes through
        }
    }
    return out + '"';
}

std::string_view kindName(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::frame:
        return "frame";
    case ui::ControlKind::checkBox:
        return "checkBox";
    case ui::ControlKind::label:
        return "label";
    case ui::ControlKind::textBox:
        return "textBox";
    case ui::ControlKind::pushButton:
        return "pushButton";
    case ui::ControlKind::pictureBox:
        return "pictureBox";
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: export-layout OUTPUT.json\n", stderr);
        return 2;
    }
    std::string json = "{\n  \"title\": " + jsonString(ui::windowTitle) +
                       ",\n  \"twipsPerPixel\": " + std::to_string(ui::twipsPerPixel) +
                       ",\n  \"clientTwips\": [" + std::to_string(ui::clientWidthTwips) + ", " +
                       std::to_string(ui::clientHeightTwips) + "],\n  \"placeholders\": [";
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        json += (relay == device::firstRelay ? "" : ", ") + jsonString(ui::relayPlaceholderCaption(relay));
    }
    json += "],\n  \"controls\": [";
    bool first = true;
    for (const ui::ControlSpec& control : ui::form1Controls()) {
        json += std::string(first ? "\n" : ",\n") + "    {\"name\": " + jsonString(control.name) +
                ", \"kind\": " + jsonString(kindName(control.kind)) +
                ", \"container\": " + jsonString(control.container) + ", \"text\": " + jsonString(control.text) +
                ", \"twips\": [" + std::to_string(control.left) + ", " + std::to_string(control.top) + ", " +
                std::to_string(control.width) + ", " + std::to_string(control.height) +
                "], \"tabIndex\": " + std::to_string(control.tabIndex) + "}";
        first = false;
    }
    json += "\n  ]\n}\n";
    std::ofstream out(argv[1], std::ios::binary);
    out << json;
    return out.good() ? 0 : 1;
}
