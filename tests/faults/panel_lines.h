// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "document_text.h"

#include <QString>
#include <string_view>

namespace faults {

// One relay box as a line of a panel listing: number, caption, Value.
inline QString relayLine(int relay, std::u32string_view caption, int value) {
    return QStringLiteral("relay%1 %2 %3").arg(relay).arg(support::describeText(caption)).arg(value);
}

} // namespace faults
