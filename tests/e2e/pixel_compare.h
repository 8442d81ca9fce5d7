// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QRect>

// Whether two captures show the same pixels in the area; false when the area is not in both. Pixels
// only: a PNG read back from disk carries colour-space metadata that a rendering lacks.
inline bool samePixels(const QImage& a, const QImage& b, const QRect& area) {
    if (!a.rect().contains(area) || !b.rect().contains(area)) {
        return false;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}
