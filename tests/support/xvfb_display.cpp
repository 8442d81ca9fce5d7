// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "xvfb_display.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;
// The timeout message in start() spells out "10 s", so the two have to change together.
constexpr auto startTimeout = std::chrono::seconds(10);
// The descriptor number Xvfb is told to write its display number to.
constexpr int displayFd = 3;

} // namespace

std::optional<XvfbDisplay> XvfbDisplay::start(const std::string& logPath, std::string& error) {
    std::array<int, 2> ends{-1, -1};
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
    // write end would hide the end of the pipe.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    SpawnOptions options;
    options.passFd = writeEnd.get();
    options.childFd = displayFd;
    options.output = logPath.empty() ? Stream::discard : Stream::file;
    options.outputFile = logPath;
    options.errors = Stream::merged;
    options.diesWithParent = true;
    const std::string seeLog = logPath.empty() ? std::string() : " (see " + logPath + ")";
    auto process = ChildProcess::start({"Xvfb", "-displayfd", std::to_string(displayFd), "-screen", "0",
                                        "1280x800x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"},
                                       options, &error);
    // This process must give up its own write end once the child has been started. While it stayed
    // open, an Xvfb that exits would not end the pipe, and the loop would run to its deadline.
    writeEnd.reset();
    if (!process) {
        error = "cannot start " + error + " (scripts/install-deps installs Xvfb)";
        return std::nullopt;
    }
    // Xvfb writes "N\n" once it accepts connections; the end of the pipe means it gave up.
    std::string received;
    // One deadline covers all the reads, so output arriving in pieces does not extend it.
    const auto deadline = Clock::now() + startTimeout;
    // A number without its line end may be incomplete: "1" could still become "12".
    while (received.find('\n') == std::string::npos) {
        if (Clock::now() >= deadline) {
            error = "Xvfb reported no display number within 10 s" + seeLog;
            return std::nullopt;
        }
        if (!readSome(readEnd.get(), received, deadline)) {
            error = "Xvfb exited before reporting a display" + seeLog;
            return std::nullopt;
        }
    }
    // "99\n" becomes ":99".
    return XvfbDisplay(std::move(*process), ":" + received.substr(0, received.find('\n')));
}

} // namespace support
