// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace bench {

QuitOnFirstPaint::QuitOnFirstPaint(QWidget& window, std::chrono::milliseconds limit)
    : window_(window) {
    window_.installEventFilter(this);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    deadline_.start(limit);
}

bool QuitOnFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        deadline_.stop();
        // Queued, so that the children's paint and the flush to the screen that follow in the same
        // pass are done before the loop ends.
        QMetaObject::invokeMethod(
            this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace bench
