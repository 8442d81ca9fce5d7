// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct SpawnOptions {
    std::vector<std::string> environment; // "NAME=value" entries added to, or replacing, our own
    int passFd = -1;                      // a descriptor of ours that the child gets as childFd
    int childFd = -1;
    bool quiet = false; // standard error to /dev/null as well
};

// A program we started, ended by its PID: the destructor sends SIGTERM, waits a little, then SIGKILL,
// and reaps it. Standard input and output go to /dev/null.
class ChildProcess {
public:
    // nullopt when the program cannot be started. The program is looked up in PATH when it has no '/'.
    static std::optional<ChildProcess> start(const std::vector<std::string>& arguments,
                                             const SpawnOptions& options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // True while the process has not ended.
    [[nodiscard]] bool running();
    // Waits for the end, at most `limit`; the exit status when it exited by itself.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    explicit ChildProcess(pid_t pid)
        : pid_(pid) {}
    void stop();

    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace bench
