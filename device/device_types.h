// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <QtGlobal>
#include <string>
#include <string_view>

namespace device {

// The three settings texts exactly as typed (UTF-8); never trimmed, validated or escaped.
struct DeviceSettings {
    std::string address;
    std::string port;
    std::string password;
};

inline constexpr std::string_view statusSuccess = "Success";
inline constexpr std::string_view statusError = "Error";

// Where a request reports its outcome: the panel's status line.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void setStatusText(std::string_view text) = 0;

protected:
    StatusSink() = default;
    // An interface is used through references; a copy would slice the object behind it.
    Q_DISABLE_COPY_MOVE(StatusSink)
};

} // namespace device
