// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device_types.h"
#include "http_client.h"

#include <QString>
#include <string>

namespace device {

// "http://" address ":" port "/current_state.xml?pw=" password "&" param, nothing trimmed. Only the
// password's bytes that could not reach the module as typed are %XX-escaped: controls, blanks, DEL,
// "#", "%", "+" and "?"; the rest of the password and every other piece go unchanged.
[[nodiscard]] std::string composeUrl(const DeviceSettings& settings, const std::string& param);

// The panel's one exchange with the module: GET the composed URL, report "Success" or "Error" to
// status, and return the decoded body, or the empty text after any failure. Never throws.
[[nodiscard]] QString httpRequest(const DeviceSettings& settings, const std::string& param,
                                  StatusSink& status, const HttpClient& client = HttpClient{});

} // namespace device
