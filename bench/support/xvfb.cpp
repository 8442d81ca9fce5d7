// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "xvfb.h"

#include "sim/base/unique_fd.h"

#include <array>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace bench {

using sim::UniqueFd;

std::optional<Xvfb> Xvfb::start() {
    std::array<int, 2> ends{-1, -1};
    // Close-on-exec keeps both ends out of other programs this process starts; the child is handed
    // the write end through passFd.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    constexpr int displayFd = 3; // the descriptor number Xvfb is told to write its display to
    SpawnOptions options;
    options.passFd = writeEnd.get();
    options.childFd = displayFd;
    options.quiet = true;
    auto process = ChildProcess::start(
        {"Xvfb", "-displayfd", std::to_string(displayFd), "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
        options);
    // With the parent's copy closed, a child that exits early gives end-of-file at once instead of
    // a wait until the deadline.
    writeEnd.reset();
    if (!process) {
        return std::nullopt;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos) {
        // Recomputed on each pass, so several partial reads share one limit of 10 s. A negative
        // timeout would make poll() wait forever, hence the check before it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{readEnd.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) {
            return std::nullopt;
        }
        std::array<char, 32> buffer{};
        const ssize_t got = ::read(readEnd.get(), buffer.data(), buffer.size());
        // Zero means the write end closed before a newline came.
        if (got <= 0) {
            return std::nullopt;
        }
        number.append(buffer.data(), static_cast<std::size_t>(got));
    }
    // "99\n" becomes "99", and the display ":99".
    number.erase(number.find('\n'));
    return Xvfb(std::move(*process), ":" + number);
}

} // namespace bench
