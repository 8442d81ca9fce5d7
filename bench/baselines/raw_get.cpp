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

struct ListCleanup {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userData) {
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

} // namespace

std::optional<std::string> rawGet(const std::string& url) {
    // The job includes what the panel must do: read an answer a server compressed without being
    // asked, while the request offers no coding (an empty Accept-Encoding entry keeps it off the wire).
    const std::unique_ptr<curl_slist, ListCleanup> headers(curl_slist_append(nullptr, "Accept-Encoding:"));
    const std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
    if (!handle || !headers) {
        return std::nullopt;
    }
    std::string body;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle.get(), CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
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
