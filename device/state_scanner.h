// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device_types.h"

#include <QStringView>
#include <cstdint>
#include <optional>

namespace device {

// A 1-based character position; 0 means not found. The scan keeps its positions within this type's
// range: a document whose markers lie beyond character 32767 fails.
using TextPosition = std::int16_t;

// Finds each relay's name and state in the module's state document by plain forward text search.
// Call scanName(N) then scanState() for N = 1 … 16 and stop at the first nullopt; a failed scanner
// is not used again. The document must outlive the scanner.
class StateScanner {
public:
    explicit StateScanner(QStringView sourceString);

    // A view into the document.
    [[nodiscard]] std::optional<QStringView> scanName(RelayIndex relay);
    [[nodiscard]] std::optional<std::int16_t> scanState();

private:
    // Positions are kept in UTF-16 code units, 1-based; they count one more than the characters for
    // every character outside the BMP before them, which only matters for the range check.
    QStringView sourceString_;
    qsizetype cursor_ = 1;
    qsizetype nameStart_ = 0;
};

} // namespace device
