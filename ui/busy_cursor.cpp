// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

BusyCursor::BusyCursor(const DisplayServer& display)
    : display_(display) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    display_.flush();
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
    display_.flush();
}

} // namespace ui
