// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>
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

inline constexpr std::string_view windowTitle = "Quorvane IP 16 Relays";

inline constexpr int twipsPerPixel = 15; // at 96 dots per inch
inline constexpr int clientWidthTwips = 11490;
inline constexpr int clientHeightTwips = 3675;

[[nodiscard]] constexpr int twipsToPixels(int twips) {
    return twips / twipsPerPixel;
}

inline constexpr QSize clientSize{twipsToPixels(clientWidthTwips), twipsToPixels(clientHeightTwips)};

// Every control of Form1, containers before what they hold.
[[nodiscard]] std::span<const ControlSpec> form1Controls();

// A text of the table (UTF-8) as Qt holds it.
[[nodiscard]] QString qText(std::string_view text);
// A control's alignment as Qt names it; text is vertically centred.
[[nodiscard]] Qt::Alignment qtAlignment(TextAlignment alignment);

// The control of that name; nullptr when the table has none.
[[nodiscard]] const ControlSpec* findControl(std::string_view name);

// A control's place in pixels, relative to its container.
[[nodiscard]] QRect pixelRect(const ControlSpec& control);
// The named control's place in pixels on the window: its own moved by each container's; an empty
// rectangle when the table has no such control.
[[nodiscard]] QRect windowPixelRect(std::string_view name);

// The caption relay box N (device::firstRelay … device::lastRelay) shows until an update pass writes the
// module's name: its text in the table above; empty for any other N.
[[nodiscard]] std::string_view relayPlaceholderCaption(int relay);

} // namespace ui
