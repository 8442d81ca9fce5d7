// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/http_client.h"
#include "exchange_freeze.h"
#include "panel/panel_controller.h"
#include "panel/panel_view.h"

#include <QWidget>
#include <array>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QShowEvent;

namespace ui {
class RelayCheckBox;
}

namespace ui {

// The panel's window: every control, placed by the layout table, and the controller behind them.
// The controls are its children; the controller, and what the program does while the controller's
// exchange blocks it, are its only other state.
class Form1 : public QWidget, public panel::PanelView {
    Q_OBJECT

public:
    // The client is handed to the controller; tests pass short limits or a handle observer.
    explicit Form1(const device::HttpClient& client = device::HttpClient{}, QWidget* parent = nullptr);

    // The window's Load: call once, after construction and before show(). Sends no request.
    void raiseLoad();

    [[nodiscard]] std::string ipText() const override;
    [[nodiscard]] std::string portText() const override;
    [[nodiscard]] std::string passwordText() const override;
    void setStatusText(std::string_view text) override;
    [[nodiscard]] panel::RelayBox* findRelayBox(std::string_view name) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setTabOrderFromTable();
    void nameForScreenReaders();
    void connectEvents();
    void showBanner();

    template <typename Control> [[nodiscard]] Control* control(std::string_view name) const;
    [[nodiscard]] RelayCheckBox*& relayBox(panel::RelayIndex relay);

    QLineEdit* ipTextBox_ = nullptr;
    QLineEdit* portTextBox_ = nullptr;
    QLineEdit* passwordTextBox_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* picture1_ = nullptr;
    std::array<RelayCheckBox*, device::lastRelay> relayBoxes_{};
    qreal bannerRatio_ = 0; // the pixel ratio the banner was drawn for
    ExchangeFreeze freeze_; // before the controller, which reports to it
    panel::PanelController controller_;
};

} // namespace ui
