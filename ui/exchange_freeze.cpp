// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "exchange_freeze.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <algorithm>
#include <array>
#include <utility>

namespace ui {

namespace {

// What the user does with mouse, keyboard, touch screen or tablet; window and focus changes, paint
// and close requests are not input and always pass.
constexpr std::array userInput{
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::Wheel,
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::ShortcutOverride,
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TouchCancel,
    QEvent::TabletPress,
    QEvent::TabletMove,
    QEvent::TabletRelease,
    QEvent::NativeGesture,
};

bool isUserInput(const QEvent& event) {
    return std::ranges::find(userInput, event.type()) != userInput.end();
}

} // namespace

ExchangeFreeze::ExchangeFreeze(Now now, QObject* parent)
    : QObject(parent)
    , now_(std::move(now)) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

ExchangeFreeze::~ExchangeFreeze() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

void ExchangeFreeze::exchangeStarted() {
    busyCursor_.emplace(display_);
}

void ExchangeFreeze::exchangeEnded() noexcept {
    // The display server's own clock, where it can be asked, places the end exactly. The latest input
    // event places it early by the time that event took to reach the window, which on a loaded
    // machine can be long enough to let input made late in the freeze through.
    if (const auto serverTime = display_.currentTime()) {
        rule_.noteWindowSystemTime(*serverTime, now_());
    }
    display_.discardQueuedInput();
    rule_.freezeEnded(now_());
    busyCursor_.reset();
}

bool ExchangeFreeze::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType() || !isUserInput(*event)) {
        return false;
    }
    const auto* input = dynamic_cast<const QInputEvent*>(event);
    // A stamp of 0 marks an event the program made up itself rather than one from the window system.
    if (input == nullptr || input->timestamp() == 0) {
        return false;
    }
    // The window system's clock is 32 bits wide, however wide Qt stores it.
    const auto stamp = static_cast<std::uint32_t>(input->timestamp());
    const auto now = now_();
    if (rule_.madeDuringFreeze(stamp, now)) {
        return true;
    }
    rule_.noteWindowSystemTime(stamp, now);
    return false;
}

} // namespace ui
