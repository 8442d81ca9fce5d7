// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "artwork.h"

#include <QString>

namespace ui {

namespace {

// Both pictures of a pair, so that QIcon picks the one that suits the screen.
QIcon iconPair(const QString& normal, const QString& doubled) {
    QIcon icon;
    icon.addFile(normal);
    icon.addFile(doubled);
    return icon;
}

} // namespace

QIcon panelIcon() {
    return iconPair(QStringLiteral(":/artwork/icon.png"), QStringLiteral(":/artwork/icon@2x.png"));
}

QPixmap bannerPixmap(qreal devicePixelRatio) {
    // Only the picture that suits the screen is decoded; Qt scales it for ratios in between.
    const bool doubled = devicePixelRatio > 1.0;
    QPixmap banner(doubled ? QStringLiteral(":/artwork/banner@2x.png")
                           : QStringLiteral(":/artwork/banner.png"));
    banner.setDevicePixelRatio(doubled ? 2.0 : 1.0);
    return banner;
}

} // namespace ui
