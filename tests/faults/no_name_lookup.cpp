// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "no_name_lookup.h"

#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <string_view>

namespace {

using LookUp = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

LookUp systemLookUp() {
    static const auto next = reinterpret_cast<LookUp>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

bool isLocalhost(std::string_view name) {
    constexpr std::string_view localhost = "localhost";
    if (name.size() != localhost.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != localhost[i]) {
            return false;
        }
    }
    return true;
}

struct Stall {
    std::mutex mutex;
    std::condition_variable released;
    std::uint64_t releases = 0;
    faults::StalledLookUps counts;
};

// Never destroyed: a resolver thread the client left behind may still wait on it while the program ends.
Stall& stall() {
    static Stall* const shared = new Stall;
    return *shared;
}

int stallThenFail() {
    Stall& state = stall();
    std::unique_lock lock(state.mutex);
    const std::uint64_t releasesBefore = state.releases;
    ++state.counts.begun;
    ++state.counts.waiting;
    state.released.wait_for(lock, faults::stalledLookUpLimit,
                            [&] { return state.releases != releasesBefore; });
    --state.counts.waiting;
    return EAI_NONAME;
}

} // namespace

// Defined in the program, so it comes before the C library's for libcurl's resolver thread too. A field
// can make the client look up any name it likes ("file", a long run of letters, an IDN); none of those
// may turn into a query to a name server.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) noexcept {
    const LookUp lookUp = systemLookUp();
    if (lookUp == nullptr) {
        return EAI_FAIL;
    }
    addrinfo numericOnly{};
    if (hints != nullptr) {
        numericOnly = *hints;
    }
    numericOnly.ai_flags |= AI_NUMERICHOST;
    if (node != nullptr && node == faults::stalledName) {
        return stallThenFail();
    }
    if (node != nullptr && isLocalhost(node)) {
        node = "127.0.0.1";
    }
    return lookUp(node, service, &numericOnly, result);
}

namespace faults {

bool nameLookupGuarded() {
    const auto* inUse = reinterpret_cast<void*>(dlsym(RTLD_DEFAULT, "getaddrinfo"));
    return inUse != nullptr && inUse == reinterpret_cast<void*>(&::getaddrinfo) && systemLookUp() != nullptr;
}

StalledLookUps stalledLookUps() {
    Stall& state = stall();
    const std::lock_guard lock(state.mutex);
    return state.counts;
}

void releaseStalledLookUps() {
    Stall& state = stall();
    {
        const std::lock_guard lock(state.mutex);
        ++state.releases;
    }
    state.released.notify_all();
}

} // namespace faults
