// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "busy_cursor.h"
#include "display_server.h"
#include "frozen_input_rule.h"
#include "panel/exchange_observer.h"

#include <QObject>
#include <functional>
#include <optional>

namespace ui {

// What the program does while an exchange with the module blocks it: the pointer shows busy, and the
// mouse and key input made meanwhile, which Qt would deliver once the exchange is over, is discarded
// instead. Watches the whole application through an event filter for as long as it lives, and judges
// input as it reaches a window, that is as it comes out of the window system's queue; events that
// the program sends straight to a widget are left alone.
class ExchangeFreeze : public QObject, public panel::ExchangeObserver {
    Q_OBJECT

public:
    using Now = std::function<FrozenInputRule::Clock::time_point()>;

    // Tests pass a clock of their own.
    explicit ExchangeFreeze(Now now = &FrozenInputRule::Clock::now, QObject* parent = nullptr);
    ~ExchangeFreeze() override;
    ExchangeFreeze(const ExchangeFreeze&) = delete;
    ExchangeFreeze& operator=(const ExchangeFreeze&) = delete;

    void exchangeStarted() override;
    void exchangeEnded() noexcept override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Now now_;
    DisplayServer display_;
    FrozenInputRule rule_;
    std::optional<BusyCursor> busyCursor_;
};

} // namespace ui
