// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device_request.h"

#include "body_decoding.h"

#include <optional>
#include <string_view>

namespace device {
namespace {

std::optional<QString> fetchText(const std::string& url, const HttpClient& client) {
    const auto response = client.get(url);
    if (!response) {
        return std::nullopt;
    }
    return decodeBody(response->body, response->contentType);
}

// The bytes that cannot reach the module as they are: libcurl refuses control characters, blanks and
// DEL in a URL, "#" would start a fragment that is never sent, and a server may refuse a second "?"
// in the target (the simulator's does). "%" and "+" would arrive, but the module reads its query as a
// form does (%XX as that byte, "+" as a blank). So these go as %XX, to come out as typed; every other
// byte, "&" and "=" too, goes as it always has.
constexpr bool travelsEscaped(unsigned char byte) {
    return byte <= ' ' || byte == 0x7F || byte == '#' || byte == '%' || byte == '+' || byte == '?';
}

void appendPassword(std::string& url, std::string_view password) {
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        if (travelsEscaped(byte)) {
            url += '%';
            url += hexDigits[byte >> 4U];
            url += hexDigits[byte & 0x0FU];
        } else {
            url += c;
        }
    }
}

} // namespace

std::string composeUrl(const DeviceSettings& settings, const std::string& param) {
    std::string url = "http://";
    url += settings.address;
    url += ':';
    url += settings.port;
    url += "/current_state.xml?pw=";
    appendPassword(url, settings.password);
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
