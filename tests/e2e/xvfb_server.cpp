// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "xvfb_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto startTimeout = std::chrono::seconds(10);
constexpr auto stopTimeout = std::chrono::seconds(5);

// Closes a file descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// True once the child has been reaped, waiting at most until the deadline.
bool reapBy(pid_t pid, Clock::time_point deadline) {
    while (true) {
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

XvfbServer::XvfbServer(std::string logPath)
    : logPath_(std::move(logPath)) {}

XvfbServer::~XvfbServer() {
    stop();
}

bool XvfbServer::start() {
    stop();
    error_.clear();

    int pipeEnds[2] = {-1, -1};
    if (::pipe(pipeEnds) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    FileDescriptor readEnd(pipeEnds[0]);
    FileDescriptor writeEnd(pipeEnds[1]);
    ::fcntl(readEnd.get(), F_SETFD, FD_CLOEXEC);
    FileDescriptor log(::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));

    // Everything the child needs is prepared before fork: it only calls async-signal-safe functions.
    const std::string fdText = std::to_string(writeEnd.get());
    const char* const arguments[] = {"Xvfb",      "-displayfd",  fdText.c_str(), "-screen",
                                     "0",         "1280x800x24", "-dpi",         "96",
                                     "-nolisten", "tcp",         "-noreset",     nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Dies with the test process, also when that one is killed on a timeout.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int nullInput = ::open("/dev/null", O_RDONLY);
        ::dup2(nullInput, STDIN_FILENO);
        if (log.get() >= 0) {
            ::dup2(log.get(), STDOUT_FILENO);
            ::dup2(log.get(), STDERR_FILENO);
        }
        ::execvp("Xvfb", const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    pid_ = pid;
    writeEnd.reset();

    // Xvfb writes "N\n" once it accepts connections; end of file means it gave up.
    std::string received;
    const auto deadline = Clock::now() + startTimeout;
    while (received.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            error_ = "Xvfb reported no display number within 10 s (see " + logPath_ + ")";
            stop();
            return false;
        }
        pollfd entry{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char buffer[32];
        const ssize_t count = ready > 0 ? ::read(readEnd.get(), buffer, sizeof buffer) : 0;
        if (ready > 0 && count <= 0) {
            error_ = "Xvfb exited before reporting a display (is it installed? see " + logPath_ + ")";
            stop();
            return false;
        }
        if (count > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }
    displayName_ = ":" + received.substr(0, received.find('\n'));
    return true;
}

void XvfbServer::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!reapBy(pid_, Clock::now() + stopTimeout)) {
        ::kill(pid_, SIGKILL);
        reapBy(pid_, Clock::now() + stopTimeout);
    }
    pid_ = -1;
    displayName_.clear();
}
