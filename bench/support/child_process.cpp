// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "child_process.h"

#include "sim/base/unique_fd.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with posix_spawn and follows it by PID until it is reaped. start prepares the
// arguments, environment and descriptors and hands the new PID to an object; running and wait then
// collect the raw wait status into status_. A child can be reaped just once, so a filled status_
// makes both of them skip waitpid, and a pid_ of -1 marks an object that owns no process.
extern char** environ;

namespace bench {

using sim::UniqueFd;
namespace {

// Our environment with the given entries put in, as the NAME=value strings spawning needs.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
    // Keyed by name, so a later entry replaces an earlier one: LANG=de from our environment
    // followed by LANG=C from the overrides leaves just LANG=C.
    std::map<std::string, std::string> entries;
    auto put = [&entries](const std::string& entry) {
        const auto equals = entry.find('=');
        entries[entry.substr(0, equals)] = entry;
    };
    for (char** variable = environ; *variable != nullptr; ++variable) {
        put(*variable);
    }
    for (const std::string& entry : overrides) {
        put(entry);
    }
    std::vector<std::string> merged;
    merged.reserve(entries.size());
    for (auto& [name, entry] : entries) {
        merged.push_back(std::move(entry));
    }
    return merged;
}

// The result points into texts, which must outlive it and stay unmodified. The closing null is how
// the spawn calls find the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    SpawnSetup() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                const SpawnOptions& options) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    // These copies must live until the spawn call returns, as argv and envp point into them.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = mergedEnvironment(options.environment);
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.quiet) {
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.passFd >= 0 && options.childFd >= 0) {
        // File actions run in the order they were added, so a childFd of 2 takes precedence over
        // the quiet redirection.
        posix_spawn_file_actions_adddup2(&setup.actions, options.passFd, options.childFd);
    }
    pid_t pid = -1;
    const bool searchPath = arguments.front().find('/') == std::string::npos;
    const int result = searchPath
                           ? posix_spawnp(&pid, argv[0], &setup.actions, nullptr, argv.data(), envp.data())
                           : posix_spawn(&pid, argv[0], &setup.actions, nullptr, argv.data(), envp.data());
    // The spawn calls return the error number itself, with 0 for success.
    if (result != 0) {
        return std::nullopt;
    }
    return ChildProcess(pid);
}

// Leaves the source with pid_ -1, so its destructor has nothing to stop.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1))
    , status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::running() {
    if (pid_ < 0 || status_) {
        return false;
    }
    int status = 0;
    // With WNOHANG the result is 0 while the child still runs; getting the PID back means that it
    // ended and this call reaped it.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (running()) {
        // A pidfd becomes readable when the process ends: a bounded wait with no polling delay.
        const UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        if (!pidFd.valid()) {
            return std::nullopt;
        }
        pollfd entry{pidFd.get(), POLLIN, 0};
        // poll takes an int and waits forever on a negative one, so a limit of -5 ms becomes 0 and
        // anything above an hour is cut to an hour.
        const auto timeout =
            static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, 3'600'000));
        if (::poll(&entry, 1, timeout) != 1) {
            return std::nullopt;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) {
            return std::nullopt;
        }
        status_ = status;
    }
    // A process ended by a signal has a status but no exit code, so it yields nullopt, as a
    // timeout does.
    if (status_ && WIFEXITED(*status_)) {
        return WEXITSTATUS(*status_);
    }
    return std::nullopt;
}

void ChildProcess::stop() {
    if (pid_ < 0) {
        return;
    }
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!wait(std::chrono::milliseconds(2000))) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    pid_ = -1;
}

} // namespace bench
