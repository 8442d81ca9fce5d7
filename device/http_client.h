// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace device {

struct HttpResponse {
    std::string body;        // the bytes received, with any Content-Encoding undone
    std::string contentType; // the Content-Type header's value, empty when none came
};

// The client's own bounds, so that a silent module cannot freeze the window for long and a broken one
// cannot fill memory. A module on the local network answers in well under a second, and desktops
// offer to kill a window that has not answered for 5 s, so a whole exchange ends before that.
// Fixed in the program; tests pass shorter ones.
struct HttpLimits {
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds totalTimeout{4500};
    std::size_t maxBodyBytes = std::size_t{1024} * 1024; // counted after decoding
};

// Told about the birth and release of every client handle, so tests can prove none is leaked.
class HandleObserver {
public:
    virtual ~HandleObserver() = default;
    virtual void handleCreated() = 0;
    virtual void handleReleased() = 0;

protected:
    HandleObserver() = default;
    Q_DISABLE_COPY_MOVE(HandleObserver)
};

// A blocking HTTP GET over libcurl's easy interface: one fresh handle per call, released on every path.
// Speaks plain HTTP only, follows no redirects, sends no headers or credentials of its own, and ignores
// the response status. Undoes the codings of a body the server compressed unasked (gzip, deflate, br,
// zstd, and chains of them: ContentDecoding), and takes a stream that did not reach its end for a
// broken one, never for a shorter document.
class HttpClient {
public:
    explicit HttpClient(const HttpLimits& limits = {}, HandleObserver* observer = nullptr);

    // nullopt when the URL is refused, the peer cannot be reached, the exchange fails or times out,
    // the body's coding is unknown, broken or cut short, or the decoded body exceeds the size limit.
    [[nodiscard]] std::optional<HttpResponse> get(const std::string& url) const;

private:
    HttpLimits limits_;
    HandleObserver* observer_;
};

// libcurl's process-wide set-up: one instance at program start, before the first request.
class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool ok_;
};

} // namespace device
