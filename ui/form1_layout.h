// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <span>
#include <string_view>

namespace ui {

enum class ControlKind { frame, checkBox, label, textBox, pushButton, pictureBox };
enum class TextAlignment { left, right, centre };
enum class Echo { plain, masked };

// One control of the window. Positions are in twips, relative to the container.
struct ControlSpec {
    std::string_view name;
    ControlKind kind;
    std::string_view container; // empty: the window itself
    std::string_view text;      // caption or initial text
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
    TextAlignment alignment = TextAlignment::left;
    Echo echo = Echo::plain;
};

inline constexpr int twipsPerPixel = 15; // at 96 dots per inch
inline constexpr int clientWidthTwips = 11490;
inline constexpr int clientHeightTwips = 3675;

[[nodiscard]] constexpr int twipsToPixels(int twips) {
    return twips / twipsPerPixel;
}

// Every control of Form1, containers before what they hold.
[[nodiscard]] std::span<const ControlSpec> form1Controls();

// The caption relay box N (1 … 16) shows until an update pass writes the module's name: its text in
// the table above; empty for any other N.
[[nodiscard]] std::string_view relayPlaceholderCaption(int relay);

} // namespace ui
