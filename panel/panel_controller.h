// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/http_client.h"
#include "exchange_observer.h"
#include "panel_view.h"

#include <string>

namespace panel {

// The logic of the panel's window: the userClick guard, Load, Refresh, relay switching and the update
// pass that applies a state document to the 16 relay boxes. Every handler runs to completion and
// reports failures only on the status line; none throws.
class PanelController {
public:
    // The observer, when given, hears of every exchange with the module; it must outlive the controller.
    explicit PanelController(PanelView& view, const device::HttpClient& client = device::HttpClient{},
                             ExchangeObserver* observer = nullptr);

    void onLoad();
    void onConnectButtonClick();
    // The Value of relay N's box has changed, by the user or by the program.
    void onRelayClick(RelayIndex relay);

    void updateValues(const QString& sourceString);

    [[nodiscard]] bool userClick() const { return userClick_; }

private:
    void exchange(const std::string& param);

    PanelView& view_;
    device::HttpClient client_;
    ExchangeObserver* observer_;
    bool userClick_ = false;
};

// "Relay" N "=" value, the command that sets relay N to a state.
[[nodiscard]] std::string relayCommand(RelayIndex relay, CheckState value);

} // namespace panel
