// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "panel/relay_box_name.h"
#include "ui/form1_layout.h"

#include <QPoint>
#include <QRect>

// Where the window's controls are, in window pixels, from the program's own layout table;
// tst_form1_layout holds the window to that table.
namespace layout {

// Relay N's box (device::firstRelay … device::lastRelay).
inline QRect relayBoxRect(int relay) {
    return ui::windowPixelRect(panel::relayBoxName(static_cast<device::RelayIndex>(relay)));
}

// A point on relay N's check mark square, which sits at the box's left edge, centred in its height.
inline QPoint relayIndicatorPoint(int relay) {
    const QRect box = relayBoxRect(relay);
    return {box.left() + 7, box.top() + box.height() / 2};
}

} // namespace layout
