// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QtGlobal>

namespace panel {

// Told when the panel's blocking exchange with the module begins and when it is over, so that the
// window can show that it is busy and set aside the input that piles up while it cannot answer.
// Exchanges never overlap: every exchangeStarted() is followed by exactly one exchangeEnded().
class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    // Before the request is sent. An observer that throws here has changed nothing, and the
    // exchange is not made.
    virtual void exchangeStarted() = 0;
    // After the request and the update pass, on every way out of the exchange.
    virtual void exchangeEnded() noexcept = 0;

protected:
    ExchangeObserver() = default;
    Q_DISABLE_COPY_MOVE(ExchangeObserver)
};

} // namespace panel
