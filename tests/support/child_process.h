// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "sim/base/unique_fd.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

using sim::UniqueFd;

// Where one of the child's standard streams goes.
enum class Stream {
    discard, // /dev/null
    inherit, // where ours goes
    pipe,    // into a pipe whose reading end the ChildProcess holds
    file,    // into SpawnOptions::outputFile, emptied first; for standard error: the same as merged
    merged,  // for standard error: wherever standard output goes
};

struct SpawnOptions {
    std::vector<std::string> environment; // "NAME=value" entries added to, or replacing, our own
    std::string workingDirectory;         // empty: ours
    Stream output = Stream::discard;      // standard input always reads /dev/null
    Stream errors = Stream::inherit;
    std::string outputFile;
    int passFd = -1; // a descriptor of ours that the child gets as childFd
    int childFd = -1;
    // Killed with SIGKILL when the thread that started it ends, also when a time-out kills this process
    // outright. That takes fork(); without it the child is made by posix_spawn, the way a program that
    // only wants another program run does it, which is what a benchmark that times the start measures.
    // Without it, then, each stream is discarded or inherited, nothing is passed and the directory is
    // ours: start() fails on anything else.
    bool diesWithParent = false;
};

// A program we started, ended by its PID: the destructor stops it (SIGTERM, then SIGKILL) and reaps it.
class ChildProcess {
public:
    // nullopt when the program cannot be started (the reason in *error when given). The program is
    // looked up in PATH when it has no '/'.
    [[nodiscard]] static std::optional<ChildProcess> start(const std::vector<std::string>& arguments,
                                                           const SpawnOptions& options = {},
                                                           std::string* error = nullptr);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // True while the process has not ended; reaps it when it has.
    [[nodiscard]] bool running();
    // Waits for the end, at most `limit`; the exit code when it exited by itself.
    std::optional<int> wait(std::chrono::milliseconds limit);
    // The exit code once it has ended by itself; nullopt while it runs and after a signal ended it.
    [[nodiscard]] std::optional<int> exitCode() const;
    // SIGTERM, up to `grace` for the end, then SIGKILL; reaped either way. Nothing when it has ended.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    // The reading ends of the Stream::pipe streams; not valid() for the others.
    [[nodiscard]] UniqueFd& output() { return output_; }
    [[nodiscard]] UniqueFd& errors() { return errors_; }

private:
    ChildProcess(pid_t pid, UniqueFd output, UniqueFd errors)
        : pid_(pid)
        , output_(std::move(output))
        , errors_(std::move(errors)) {}

    pid_t pid_ = -1;
    std::optional<int> status_; // as waitpid gave it, once reaped
    UniqueFd output_;
    UniqueFd errors_;
};

// A program run to its end, its standard output and error collected meanwhile.
struct Finished {
    bool ended = false; // false: it did not start, or was stopped when the limit ran out
    std::optional<int> exitCode;
    std::string output;
    std::string errors;
    std::string startError; // why it did not start
};
[[nodiscard]] Finished runToEnd(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                                SpawnOptions options = {});

// Reads what a pipe holds, waiting until the deadline for the first bytes; appends them to `into`.
// False at the end of the stream or on an error, true otherwise (also when nothing came in time).
bool readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline);

} // namespace support
