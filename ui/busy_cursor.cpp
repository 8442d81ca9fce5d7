#include "busy_cursor.h"

#include "display_server.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    display_server::flush();
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
    display_server::flush();
}

} // namespace ui
