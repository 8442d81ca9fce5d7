// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// Our environment with the given entries put in, as the NAME=value strings spawning needs.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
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

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 3'600'000));
}

// The program's path as PATH finds it, for exec in a forked child, which must not search itself.
std::optional<std::string> findProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = directories.find(':');
        const std::string_view directory = directories.substr(0, colon);
        const std::string candidate =
            (directory.empty() ? std::string(".") : std::string(directory)) + "/" + program;
        struct stat file {};
        if (::stat(candidate.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        directories.remove_prefix(colon + 1);
    }
}

std::optional<std::pair<UniqueFd, UniqueFd>> makePipe() {
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return std::pair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Everything the child needs, made before it exists: a forked child of a threaded process may only
// make async-signal-safe calls.
struct ChildSetup {
    std::vector<std::string> argumentTexts;
    std::vector<std::string> environmentTexts;
    std::vector<char*> argv;
    std::vector<char*> envp;
    UniqueFd nullDevice;
    UniqueFd file;
    UniqueFd outputWrite;
    UniqueFd errorsWrite;
};

// Where standard output (1) or error (2) is to point in the child; -1: left as it is.
int streamTarget(Stream stream, const ChildSetup& setup, bool forErrors) {
    switch (stream) {
    case Stream::discard:
        return setup.nullDevice.get();
    case Stream::inherit:
        return -1;
    case Stream::pipe:
        return forErrors ? setup.errorsWrite.get() : setup.outputWrite.get();
    case Stream::file:
        return forErrors ? STDOUT_FILENO : setup.file.get();
    case Stream::merged:
        return forErrors ? STDOUT_FILENO : -1;
    }
    return -1;
}

// The forked child: streams, the passed descriptor, the directory, then the program. On failure the
// reason goes up the status pipe.
[[noreturn]] void becomeChild(const std::string& program, const SpawnOptions& options,
                              const ChildSetup& setup, int statusWrite, pid_t parent) {
    int failure = 0;
    if (options.diesWithParent && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) {
        ::_exit(127); // the parent has already gone
    }
    const int output = streamTarget(options.output, setup, false);
    const int errors = streamTarget(options.errors, setup, true);
    if (::dup2(setup.nullDevice.get(), STDIN_FILENO) < 0 ||
        (output >= 0 && ::dup2(output, STDOUT_FILENO) < 0) ||
        (errors >= 0 && ::dup2(errors, STDERR_FILENO) < 0)) {
        failure = errno;
    }
    if (failure == 0 && options.passFd >= 0 && options.childFd >= 0) {
        // dup2 onto itself would leave close-on-exec set.
        const int result = options.passFd == options.childFd ? ::fcntl(options.passFd, F_SETFD, 0)
                                                             : ::dup2(options.passFd, options.childFd);
        failure = result < 0 ? errno : 0;
    }
    if (failure == 0 && !options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
        failure = errno;
    }
    if (failure == 0) {
        ::execve(program.c_str(), setup.argv.data(), setup.envp.data());
        failure = errno;
    }
    [[maybe_unused]] const auto written = ::write(statusWrite, &failure, sizeof failure);
    ::_exit(127);
}

// posix_spawn's file actions, destroyed on every path.
struct FileActions {
    posix_spawn_file_actions_t actions{};
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// What posix_spawn is used for: a program that is only run, its streams discarded or left as ours,
// nothing passed to it, in our directory.
bool onlyRun(const SpawnOptions& options) {
    const auto plain = [](Stream stream) { return stream == Stream::discard || stream == Stream::inherit; };
    return plain(options.output) && plain(options.errors) && options.passFd < 0 && options.childFd < 0 &&
           options.workingDirectory.empty();
}

std::string reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                const SpawnOptions& options, std::string* error) {
    const auto fail = [error](std::string why) -> std::optional<ChildProcess> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (arguments.empty()) {
        return fail("no program given");
    }
    if (!options.diesWithParent && !onlyRun(options)) {
        return fail(
            "without diesWithParent a program's streams are discarded or inherited, with nothing passed "
            "and no directory of its own");
    }
    ChildSetup setup;
    setup.argumentTexts = arguments;
    setup.environmentTexts = mergedEnvironment(options.environment);
    setup.argv = pointers(setup.argumentTexts);
    setup.envp = pointers(setup.environmentTexts);
    UniqueFd outputRead;
    UniqueFd errorsRead;
    const auto pipeFor = [](Stream stream, UniqueFd& read, UniqueFd& write) {
        if (stream != Stream::pipe) {
            return true;
        }
        auto ends = makePipe();
        if (ends) {
            read = std::move(ends->first);
            write = std::move(ends->second);
        }
        return ends.has_value();
    };
    if (!pipeFor(options.output, outputRead, setup.outputWrite) ||
        !pipeFor(options.errors, errorsRead, setup.errorsWrite)) {
        return fail(reason("pipe", errno));
    }

    pid_t pid = -1;
    if (!options.diesWithParent) {
        FileActions actions;
        posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        for (const auto& [stream, target] :
             {std::pair{options.output, STDOUT_FILENO}, std::pair{options.errors, STDERR_FILENO}}) {
            if (stream == Stream::discard) {
                posix_spawn_file_actions_addopen(&actions.actions, target, "/dev/null", O_WRONLY, 0);
            }
        }
        const bool searchPath = arguments.front().find('/') == std::string::npos;
        const int result = searchPath ? posix_spawnp(&pid, setup.argv[0], &actions.actions, nullptr,
                                                     setup.argv.data(), setup.envp.data())
                                      : posix_spawn(&pid, setup.argv[0], &actions.actions, nullptr,
                                                    setup.argv.data(), setup.envp.data());
        if (result != 0) {
            return fail(reason(arguments.front().c_str(), result));
        }
        return ChildProcess(pid, UniqueFd(), UniqueFd());
    }

    const auto program = findProgram(arguments.front());
    if (!program) {
        return fail(reason(arguments.front().c_str(), ENOENT));
    }
    setup.nullDevice.reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (options.output == Stream::file) {
        setup.file.reset(::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!setup.file.valid()) {
            return fail(reason(options.outputFile.c_str(), errno));
        }
    }
    auto status = makePipe();
    if (!status || !setup.nullDevice.valid()) {
        return fail(reason("pipe", errno));
    }
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid < 0) {
        return fail(reason("fork", errno));
    }
    if (pid == 0) {
        becomeChild(*program, options, setup, status->second.get(), parent);
    }
    status->second.reset();
    ChildProcess child(pid, std::move(outputRead), std::move(errorsRead));
    // The status pipe closes with the exec; a number coming through it is why the exec did not happen.
    int failure = 0;
    ssize_t got = -1;
    do {
        got = ::read(status->first.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        child.wait(std::chrono::seconds(5));
        return fail(reason(arguments.front().c_str(), failure));
    }
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1))
    , status_(std::exchange(other.status_, std::nullopt))
    , output_(std::move(other.output_))
    , errors_(std::move(other.errors_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::exchange(other.status_, std::nullopt);
        output_ = std::move(other.output_);
        errors_ = std::move(other.errors_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::running() {
    if (pid_ < 0 || status_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (running()) {
        const auto deadline = Clock::now() + limit;
        // A pidfd becomes readable when the process ends: a bounded wait with no polling delay. A kernel
        // too old for one, or a seccomp filter, leaves looking every 10 ms.
        const UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        if (!pidFd.valid()) {
            while (running() && Clock::now() < deadline) {
                ::poll(nullptr, 0, std::min(10, remainingMs(deadline)));
            }
            return exitCode();
        }
        pollfd entry{pidFd.get(), POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&entry, 1, remainingMs(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready != 1) {
            return std::nullopt;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) {
            return std::nullopt;
        }
        status_ = status;
    }
    return exitCode();
}

std::optional<int> ChildProcess::exitCode() const {
    if (status_ && WIFEXITED(*status_)) {
        return WEXITSTATUS(*status_);
    }
    return std::nullopt;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (!running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    wait(grace);
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) {
            status_ = status;
        }
    }
}

bool readSome(int fd, std::string& into, Clock::time_point deadline) {
    pollfd entry{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, remainingMs(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return false;
    }
    if (ready == 0) {
        return true;
    }
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    into.append(buffer.data(), static_cast<std::size_t>(got));
    return got > 0;
}

Finished runToEnd(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                  SpawnOptions options) {
    options.output = Stream::pipe;
    options.errors = Stream::pipe;
    options.diesWithParent = true;
    Finished finished;
    auto child = ChildProcess::start(arguments, options, &finished.startError);
    if (!child) {
        return finished;
    }
    const auto deadline = Clock::now() + limit;
    bool outputOpen = true;
    bool errorsOpen = true;
    while ((outputOpen || errorsOpen) && Clock::now() < deadline) {
        std::array<pollfd, 2> watched{pollfd{outputOpen ? child->output().get() : -1, POLLIN, 0},
                                      pollfd{errorsOpen ? child->errors().get() : -1, POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), remainingMs(deadline)) < 0 && errno != EINTR) {
            break;
        }
        // Ready ends are read without waiting; an end that has closed stops being watched.
        if (outputOpen && watched[0].revents != 0) {
            outputOpen = readSome(child->output().get(), finished.output, Clock::now());
        }
        if (errorsOpen && watched[1].revents != 0) {
            errorsOpen = readSome(child->errors().get(), finished.errors, Clock::now());
        }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    child->wait(std::max(left, std::chrono::milliseconds(0)));
    finished.ended = !child->running();
    child->stop();
    finished.exitCode = child->exitCode();
    return finished;
}

} // namespace support
