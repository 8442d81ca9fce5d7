// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <vector>

namespace bench {

// Counts the paint events that a set of widgets receive while it exists: proof that a measured
// action really repainted what it claims to.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const std::vector<QWidget*>& widgets)
        : widgets_(widgets) {
        for (QWidget* widget : widgets_) {
            widget->installEventFilter(this);
        }
    }
    ~PaintCounter() override {
        for (QWidget* widget : widgets_) {
            widget->removeEventFilter(this);
        }
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    [[nodiscard]] int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<QWidget*> widgets_;
    int paints_ = 0;
};

} // namespace bench
