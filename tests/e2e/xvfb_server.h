// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <sys/types.h>

// A virtual X server on a display number of its own choosing, for the length of one test process.
// Started before the QApplication exists (the application connects to it), so it uses plain POSIX
// calls instead of QProcess. The destructor ends the server by its PID and reaps it.
class XvfbServer {
public:
    // logPath receives the server's own output.
    explicit XvfbServer(std::string logPath);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts "Xvfb -displayfd" and waits (at most 10 s) for it to report its display number.
    // False, with errorString() set, when it does not.
    bool start();
    void stop();

    // ":N", empty before a successful start().
    [[nodiscard]] const std::string& displayName() const { return displayName_; }
    [[nodiscard]] pid_t processId() const { return pid_; }
    [[nodiscard]] const std::string& errorString() const { return error_; }

private:
    std::string logPath_;
    std::string displayName_;
    std::string error_;
    pid_t pid_ = -1;
};
