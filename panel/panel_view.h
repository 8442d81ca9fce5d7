// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/device_types.h"

#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>

namespace panel {

using device::RelayIndex;

// A check box's Value: 0 clear, 1 checked, 2 grayed.
using CheckState = std::int16_t;
inline constexpr CheckState checkClear = 0;
inline constexpr CheckState checkChecked = 1;
inline constexpr CheckState checkGrayed = 2;

// One relay's check box.
class RelayBox {
public:
    virtual ~RelayBox() = default;
    [[nodiscard]] virtual CheckState value() const = 0;
    // Refuses (returns false, changes nothing) any value but 0, 1 and 2. A change of state raises the
    // box's Click notification, exactly as a user's click does.
    [[nodiscard]] virtual bool setValue(CheckState value) = 0;
    // Shown exactly as written.
    virtual void setCaption(QStringView caption) = 0;

protected:
    RelayBox() = default;
    Q_DISABLE_COPY_MOVE(RelayBox)
};

// The window as the panel's logic sees it. The status line is the StatusSink part. The window raises
// its Load, the Refresh button's Click and the relay boxes' Click by calling PanelController.
class PanelView : public device::StatusSink {
public:
    [[nodiscard]] virtual std::string ipText() const = 0;
    [[nodiscard]] virtual std::string portText() const = 0;
    [[nodiscard]] virtual std::string passwordText() const = 0;
    // The box named "relay" followed by N ("relay1" … "relay16"); nullptr when no control has the name.
    [[nodiscard]] virtual RelayBox* findRelayBox(std::string_view name) = 0;

protected:
    PanelView() = default;
    Q_DISABLE_COPY_MOVE(PanelView)
};

} // namespace panel
