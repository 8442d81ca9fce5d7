// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QWidget;

namespace bench {

// For start-up timing: ends the event loop with exit code 0 once the window has painted for the first
// time, or with 1 when no paint comes within the limit.
class QuitOnFirstPaint : public QObject {
public:
    explicit QuitOnFirstPaint(QWidget& window, std::chrono::milliseconds limit = std::chrono::seconds(10));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QTimer deadline_;
    bool painted_ = false;
};

} // namespace bench
