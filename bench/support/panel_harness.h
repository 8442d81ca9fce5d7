// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "ui/form1.h"

#include <QString>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QCheckBox;

namespace bench {

// The real window, shown on the current platform and pointed at a loopback port. Everything goes
// through its controls, as a user's clicks do; after each action the pending events are processed,
// so the window has repainted before the action counts as done.
class PanelHarness {
public:
    explicit PanelHarness(std::uint16_t port);

    // The Click of connectButton.
    void refresh();
    // A click on relay N's box (1 … 16), which toggles it and sends its command.
    void clickRelay(int relay);

    [[nodiscard]] ui::Form1& window() { return form_; }
    [[nodiscard]] QCheckBox* relayBox(int relay) const;
    [[nodiscard]] QString status() const;
    // Runs the events that are due, the repaint among them.
    static void processEvents();

private:
    void setPort(std::uint16_t port);

    ui::Form1 form_;
    // Looked up once, so that the timed actions cost only what the panel itself does.
    QAbstractButton* connectButton_ = nullptr;
    std::vector<QCheckBox*> relayBoxes_;
};

// Waits (bounded) until the window is on screen.
[[nodiscard]] bool showAndWait(QWidget& window);

} // namespace bench
