// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device_request.h"

#include "body_decoding.h"

#include <optional>

namespace device {
namespace {

std::optional<QString> fetchText(const std::string& url, const HttpClient& client) {
    const auto response = client.get(url);
    if (!response) {
        return std::nullopt;
    }
    return decodeBody(response->body, response->contentType);
}

} // namespace

std::string composeUrl(const DeviceSettings& settings, const std::string& param) {
    std::string url = "http://";
    url += settings.address;
    url += ':';
    url += settings.port;
    url += "/current_state.xml?pw=";
    url += settings.password;
    url += '&';
    url += param;
    return url;
}

QString httpRequest(const DeviceSettings& settings, const std::string& param, StatusSink& status,
                    const HttpClient& client) {
    // The one failure path: whatever goes wrong, including running out of memory, ends as "Error"
    // with the empty text, and nothing leaves this function.
    std::optional<QString> text;
    try {
        text = fetchText(composeUrl(settings, param), client);
    } catch (...) {
        text.reset();
    }
    try {
        status.setStatusText(text ? statusSuccess : statusError);
    } catch (...) { // NOLINT(bugprone-empty-catch)
        // The status line is the only report there is; a sink that fails leaves nothing to tell.
    }
    return text ? std::move(*text) : QString{};
}

} // namespace device
