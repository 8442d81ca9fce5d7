// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel_harness.h"

#include "panel/relay_box_name.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <stdexcept>

namespace bench {
namespace {

// Searches the window's whole tree of children by type and object name. A missing or retyped
// control throws here, so callers use the returned pointer without a null check.
template <typename Control> Control* control(const QWidget& window, const QString& name) {
    auto* found = window.findChild<Control*>(name);
    if (found == nullptr) {
        throw std::runtime_error("the panel's window has no control " + name.toStdString());
    }
    return found;
}

} // namespace

PanelHarness::PanelHarness(std::uint16_t port) {
    // The same URL as the baselines request, whatever defaults the build gave the fields.
    control<QLineEdit>(form_, QStringLiteral("ipTextBox"))->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form_, QStringLiteral("passwordTextBox"))->setText(QStringLiteral("relay"));
    setPort(port);
    connectButton_ = control<QPushButton>(form_, QStringLiteral("connectButton"));
    // Boxes are appended in ascending relay order, which relayBox() relies on when it turns a
    // relay number into an index.
    for (panel::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        relayBoxes_.push_back(control<QCheckBox>(form_, QString::fromLatin1(panel::relayBoxName(relay))));
    }
    form_.raiseLoad();
    if (!showAndWait(form_)) {
        throw std::runtime_error("the panel's window did not come up");
    }
}

void PanelHarness::setPort(std::uint16_t port) {
    control<QLineEdit>(form_, QStringLiteral("portTextBox"))->setText(QString::number(port));
    processEvents();
}

void PanelHarness::refresh() {
    // click() runs the connected slots before it returns, but does nothing while the button is
    // disabled.
    connectButton_->click();
    processEvents();
}

void PanelHarness::clickRelay(int relay) {
    relayBox(relay)->click();
    processEvents();
}

QCheckBox* PanelHarness::relayBox(int relay) const {
    // Relay 1 sits at index 0. Relay 0 would wrap to a huge index, so at() throws
    // std::out_of_range.
    return relayBoxes_.at(static_cast<std::size_t>(relay - 1));
}

QString PanelHarness::status() const {
    return control<QLabel>(form_, QStringLiteral("statusLabel"))->text();
}

void PanelHarness::processEvents() {
    QCoreApplication::processEvents();
}

bool showAndWait(QWidget& window) {
    window.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Returns as soon as no events are pending, or after about 10 ms, so the deadline is
        // checked often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The handle is null until the native window exists, and show() returns before the window
        // system has exposed it.
        if (window.windowHandle() != nullptr && window.windowHandle()->isExposed()) {
            // One more pass handles events the exposure left queued, such as a first paint.
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

} // namespace bench
