// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

// Where the window's controls are, written down here independently of the program's own layout table
// so that a misplaced control fails the test instead of being followed. Twips (left, top, width,
// height) relative to the container; 15 twips make a pixel.
namespace layout {

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int twipsPerPixel = 15;
inline constexpr QSize clientSize{11490 / twipsPerPixel, 3675 / twipsPerPixel};

inline constexpr Twips relaysFrame{120, 120, 7455, 2895};
inline constexpr std::array<Twips, 16> relayBoxes{{
    {240, 480, 1335, 375},   // relay1
    {240, 1080, 1575, 315},  // relay2
    {240, 1560, 1695, 495},  // relay3
    {240, 2160, 1455, 375},  // relay4
    {2040, 480, 1215, 375},  // relay5
    {2040, 960, 1575, 495},  // relay6
    {2040, 1560, 1695, 495}, // relay7
    {2040, 2160, 1455, 435}, // relay8
    {3960, 480, 1335, 375},  // relay9
    {3960, 960, 1215, 615},  // relay10
    {3960, 1680, 1215, 255}, // relay11
    {3960, 2160, 975, 495},  // relay12
    {5640, 480, 1095, 375},  // relay13
    {5640, 1080, 1335, 375}, // relay14
    {5640, 1560, 1335, 495}, // relay15
    {5640, 2160, 1215, 495}, // relay16
}};
inline constexpr Twips ipTextBox{9240, 480, 1815, 375};
inline constexpr Twips portTextBox{9240, 960, 1815, 375};
inline constexpr Twips passwordTextBox{9240, 1440, 1815, 375};
inline constexpr Twips connectButton{8040, 2040, 3015, 735};
inline constexpr Twips statusLabel{2520, 3240, 8775, 255};

// A control on the window itself, in window pixels.
constexpr QRect windowRect(Twips control) {
    return {control.left / twipsPerPixel, control.top / twipsPerPixel, control.width / twipsPerPixel,
            control.height / twipsPerPixel};
}

// Relay N's box (1 … 16), in window pixels: its frame-relative place moved by the frame's.
constexpr QRect relayBoxRect(int relay) {
    return windowRect(relayBoxes.at(static_cast<std::size_t>(relay - 1)))
        .translated(windowRect(relaysFrame).topLeft());
}

// A point on relay N's check mark square, which sits at the box's left edge, centred in its height.
constexpr QPoint relayIndicatorPoint(int relay) {
    const QRect box = relayBoxRect(relay);
    return {box.left() + 7, box.top() + box.height() / 2};
}

} // namespace layout
