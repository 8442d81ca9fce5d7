// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace ui {

// The banner's size in logical pixels.
inline constexpr QSize bannerSize{135, 27};

// The window icon, 32 x 32, with its 64 x 64 variant for high-DPI screens.
[[nodiscard]] QIcon panelIcon();

// The banner for a screen of the given device pixel ratio: from the 2x picture where it is sharper,
// always bannerSize in logical pixels.
[[nodiscard]] QPixmap bannerPixmap(qreal devicePixelRatio);

} // namespace ui
