// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel_controller.h"

#include "device/device_request.h"
#include "device/state_scanner.h"
#include "relay_box_name.h"

#include <string_view>

namespace panel {

namespace {

// Sets the guard back on every way out of the update pass.
class UserClickRestorer {
public:
    explicit UserClickRestorer(bool& flag)
        : flag_(flag) {
        flag_ = false;
    }
    ~UserClickRestorer() { flag_ = true; }
    UserClickRestorer(const UserClickRestorer&) = delete;
    UserClickRestorer& operator=(const UserClickRestorer&) = delete;

private:
    bool& flag_;
};

// Brackets one exchange for the observer, whichever way the exchange is left.
class ExchangeScope {
public:
    explicit ExchangeScope(ExchangeObserver* observer)
        : observer_(observer) {
        if (observer_ != nullptr) {
            observer_->exchangeStarted();
        }
    }
    ~ExchangeScope() {
        if (observer_ != nullptr) {
            observer_->exchangeEnded();
        }
    }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    ExchangeObserver* observer_;
};

// Applies relays 1 … 16 in order; false at the first scan step or value write that fails. A relay is
// written whole or not at all: its caption changes only once its state has been read and its box has
// taken it, so an error page or a cut-off document never leaves markup as a name or a new name beside
// an old state.
bool applyDocument(PanelView& view, const QString& sourceString) {
    device::StateScanner scanner(sourceString);
    for (RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        RelayBox* box = view.findRelayBox(relayBoxName(relay));
        if (box == nullptr) {
            return false;
        }
        const auto name = scanner.scanName(relay);
        if (!name) {
            return false;
        }
        const auto state = scanner.scanState();
        if (!state || !box->setValue(*state)) {
            return false;
        }
        box->setCaption(*name);
    }
    return true;
}

} // namespace

PanelController::PanelController(PanelView& view, const device::HttpClient& client,
                                 ExchangeObserver* observer)
    : view_(view)
    , client_(client)
    , observer_(observer) {}

void PanelController::onLoad() {
    userClick_ = true;
}

void PanelController::onConnectButtonClick() {
    exchange({});
}

void PanelController::onRelayClick(RelayIndex relay) {
    if (!userClick_) {
        return;
    }
    try {
        const RelayBox* box = view_.findRelayBox(relayBoxName(relay));
        if (box == nullptr) {
            view_.setStatusText(device::statusError);
            return;
        }
        exchange(relayCommand(relay, box->value()));
    } catch (...) {
        view_.setStatusText(device::statusError);
    }
}

void PanelController::exchange(const std::string& param) {
    try {
        // The window stays frozen until the update pass is done, so the scope covers that too.
        const ExchangeScope scope(observer_);
        const device::DeviceSettings settings{view_.ipText(), view_.portText(), view_.passwordText()};
        const QString response = device::httpRequest(settings, param, view_, client_);
        updateValues(response);
    } catch (...) {
        view_.setStatusText(device::statusError);
    }
}

void PanelController::updateValues(const QString& sourceString) {
    const UserClickRestorer guard(userClick_);
    bool applied = false;
    try {
        applied = applyDocument(view_, sourceString);
    } catch (...) {
        applied = false;
    }
    if (!applied) {
        view_.setStatusText(device::statusError);
    }
}

std::string relayCommand(RelayIndex relay, CheckState value) {
    return "Relay" + std::to_string(relay) + "=" + std::to_string(value);
}

} // namespace panel
