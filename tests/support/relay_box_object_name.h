// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "panel/relay_box_name.h"

#include <QString>

namespace support {

// Relay N's check box's object name, for finding it among the window's widgets.
inline QString relayBoxObjectName(int relay) {
    return QString::fromLatin1(panel::relayBoxName(static_cast<device::RelayIndex>(relay)));
}

} // namespace support
