// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel_window.h"

#include "ui/form1_layout.h"
#include "x_tools.h"

#include <QDir>
#include <string_view>

namespace {

const QString windowTitle =
    QString::fromUtf8(ui::windowTitle.data(), static_cast<qsizetype>(ui::windowTitle.size()));
constexpr int windowTimeoutMs = 20000;

} // namespace

QString artifactPath(const QString& fileName) {
    return QDir(QStringLiteral(QUORVANE_E2E_ARTIFACTS)).filePath(fileName);
}

QString placeholderCaption(int relay) {
    return ui::qText(ui::relayPlaceholderCaption(relay));
}

// DISPLAY is read once, here; changing it later does not move the panel.
PanelWindow::PanelWindow()
    : process_(qEnvironmentVariable("DISPLAY")) {}

// Must have returned true before the window's id or any screen point is used. When it fails after
// the start, the program runs on until close() or the destructor.
bool PanelWindow::open() {
    // Cleared first, so that a failed second open() does not leave the previous window's id and
    // position.
    windowId_.clear();
    geometry_ = QRect();
    error_.clear();
    if (!process_.start()) {
        error_ = process_.errorString();
        return false;
    }
    const auto window = xtools::findWindow(process_.processId(), windowTitle, windowTimeoutMs);
    if (!window) {
        // The program's own output goes into the message, as it may tell why no window came.
        error_ = QStringLiteral("no visible window titled \"%1\" appeared; the program said: %2")
                     .arg(windowTitle, process_.output());
        return false;
    }
    windowId_ = *window;
    const auto geometry = xtools::windowGeometry(windowId_);
    if (!geometry) {
        error_ = QStringLiteral("cannot read where window %1 is").arg(windowId_);
        return false;
    }
    // Read once: onScreen() and centreOf() rely on the window staying where it is.
    geometry_ = *geometry;
    return true;
}

void PanelWindow::close() {
    process_.stop();
}
