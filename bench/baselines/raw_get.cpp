// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "raw_get.h"

#include <curl/curl.h>
#include <memory>

namespace bench {
namespace {

struct EasyCleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userData) {
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

} // namespace

std::optional<std::string> rawGet(const std::string& url) {
    const std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
    if (!handle) {
        return std::nullopt;
    }
    std::string body;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    // Two options that only save work: no signal handling around the transfer, no proxy looked up in
    // the environment for a fetch that goes straight to the module.
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_PROXY, "");
    if (curl_easy_perform(handle.get()) != CURLE_OK) {
        return std::nullopt;
    }
    return body;
}

CurlSession::CurlSession()
    : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlSession::~CurlSession() {
    if (ok_) {
        curl_global_cleanup();
    }
}

} // namespace bench
