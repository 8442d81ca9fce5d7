// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "http_client.h"

#include "content_decoding.h"
#include "response_head.h"

#include <algorithm>
#include <array>
#include <curl/curl.h>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace device {
namespace {

// Releases the easy handle and tells the observer, on whatever path the request leaves by.
struct EasyHandleDeleter {
    HandleObserver* observer;
    void operator()(CURL* handle) const noexcept {
        curl_easy_cleanup(handle);
        if (observer != nullptr) {
            observer->handleReleased();
        }
    }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// The answer as it arrives: its head line by line, then its body decoded block by block, by the
// codings the head names.
struct Answer {
    explicit Answer(std::size_t bodyLimit)
        : maxBodyBytes(bodyLimit) {}

    ContentDecoding& body() {
        if (!decoding) {
            decoding.emplace(head.contentEncoding(), maxBodyBytes);
        }
        return *decoding;
    }

    std::size_t maxBodyBytes;
    ResponseHead head;
    std::optional<ContentDecoding> decoding; // made once the head is in
};

// libcurl's own decoding cannot tell a stream that ended from one cut short, so it is off and the
// client undoes the codings itself. The size cap lives here too, because CURLOPT_MAXFILESIZE lets a
// body of unknown length through and counts the bytes on the wire: the decoding counts them decoded,
// a block at a time, so a small compressed answer that unpacks past the cap stops as soon as it
// passes it. Returning less than was offered aborts the transfer with CURLE_WRITE_ERROR.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& answer = *static_cast<Answer*>(userData);
    const std::size_t bytes = size * count;
    try {
        return answer.body().add(std::string_view(data, bytes)) ? bytes : 0;
    } catch (...) {
        return 0; // no exception may cross libcurl
    }
}

// Returning less than was offered stops the transfer at once: with lengths that disagree, waiting for
// the longer one would only run into the time-out.
std::size_t noteHeaderLine(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& head = static_cast<Answer*>(userData)->head;
    try {
        head.addLine(std::string_view(data, size * count));
    } catch (...) {
        return 0; // no exception may cross libcurl
    }
    return head.unusableLength() ? 0 : size * count;
}

long clampedMilliseconds(std::chrono::milliseconds value) {
    // libcurl reads 0 as "no limit"; the client always has one.
    const auto count =
        std::clamp<std::chrono::milliseconds::rep>(value.count(), 1, std::numeric_limits<long>::max());
    return static_cast<long>(count);
}

// Every option must take, or the request is not made the way we intend.
bool configure(CURL* handle, const std::string& url, const HttpLimits& limits, Answer& answer) {
    // libcurl reads the URL as a C string: whatever follows a NUL would silently not be sent.
    if (url.find('\0') != std::string::npos) {
        return false;
    }
    const std::array results{
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str()),
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L),
        // A name look-up still running at the limit is left to finish on its own thread: by default
        // the clean-up waits for it, and a dead name server would freeze the window past every limit.
        curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L),
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http"),
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http"),
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L),
        // An empty proxy overrides http_proxy and friends: the request goes only where the URL says.
        curl_easy_setopt(handle, CURLOPT_PROXY, ""),
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, clampedMilliseconds(limits.connectTimeout)),
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, clampedMilliseconds(limits.totalTimeout)),
        // The body comes as it was sent; appendBody decodes it. With no CURLOPT_ACCEPT_ENCODING the
        // request offers no coding: it stays the module's plain GET.
        curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L),
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody),
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer),
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, noteHeaderLine),
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answer),
    };
    return std::ranges::all_of(results, [](CURLcode code) { return code == CURLE_OK; });
}

} // namespace

HttpClient::HttpClient(const HttpLimits& limits, HandleObserver* observer)
    : limits_(limits)
    , observer_(observer) {}

std::optional<HttpResponse> HttpClient::get(const std::string& url) const {
    // Made first, so that it outlives the handle that points at it.
    Answer answer(limits_.maxBodyBytes);
    EasyHandle handle(curl_easy_init(), EasyHandleDeleter{observer_});
    if (!handle) {
        return std::nullopt;
    }
    if (observer_ != nullptr) {
        observer_->handleCreated();
    }

    if (!configure(handle.get(), url, limits_, answer)) {
        return std::nullopt;
    }
    if (curl_easy_perform(handle.get()) != CURLE_OK || !answer.head.complete() ||
        answer.head.unusableLength() || !answer.body().complete()) {
        return std::nullopt;
    }

    HttpResponse response;
    char* contentType = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
        contentType != nullptr) {
        response.contentType = contentType;
    }
    response.body = answer.body().takeBody();
    return response;
}

CurlGlobal::CurlGlobal()
    : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlGlobal::~CurlGlobal() {
    if (ok_) {
        curl_global_cleanup();
    }
}

} // namespace device
