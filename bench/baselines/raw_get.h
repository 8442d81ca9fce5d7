// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>

namespace bench {

// The floor of one exchange: a fresh libcurl easy handle, the URL, a body sink, perform, clean up,
// plus the two options that make it cheaper. nullopt when the transfer fails.
[[nodiscard]] std::optional<std::string> rawGet(const std::string& url);

// libcurl's process-wide set-up, as a program that uses it does once at start. The bare start-up
// baseline links none of the panel's code, so it cannot take device::CurlGlobal; the benchmarks that
// run the panel too use that one.
class CurlSession {
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool ok_;
};

} // namespace bench
