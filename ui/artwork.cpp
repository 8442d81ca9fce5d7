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
    return iconPair(QStringLiteral(":/artwork/banner.png"), QStringLiteral(":/artwork/banner@2x.png"))
        .pixmap(bannerSize, devicePixelRatio);
}

} // namespace ui
