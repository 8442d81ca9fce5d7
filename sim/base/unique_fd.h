// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif
#include <utility>

namespace sim {

// Owns one file descriptor and closes it when it goes. Built for Windows, for the tests' loopback
// sockets, it owns a Winsock socket: a handle, which fits an int as 64-bit Windows keeps handles to 32
// significant bits.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // Gives up ownership: the caller now closes the descriptor.
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
#ifdef _WIN32
            ::closesocket(static_cast<SOCKET>(fd_));
#else
            ::close(fd_);
#endif
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

} // namespace sim
