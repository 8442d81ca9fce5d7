// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <iconv.h>
#include <utility>

namespace sim {

// Owns one iconv conversion descriptor and closes it when it goes.
class IconvHandle {
public:
    // A conversion from the character set "from" to "to"; not valid() when iconv cannot make it.
    IconvHandle(const char* to, const char* from)
        : handle_(::iconv_open(to, from)) {}
    ~IconvHandle() { reset(); }
    IconvHandle(IconvHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, invalid())) {}
    IconvHandle& operator=(IconvHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, invalid());
        }
        return *this;
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    [[nodiscard]] bool valid() const { return handle_ != invalid(); }
    [[nodiscard]] iconv_t get() const { return handle_; }

private:
    // iconv_open's failure value, (iconv_t)-1.
    static iconv_t invalid() {
        return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); // NOLINT(performance-no-int-to-ptr)
    }

    void reset() {
        if (valid()) {
            ::iconv_close(handle_);
        }
        handle_ = invalid();
    }

    iconv_t handle_;
};

} // namespace sim
