// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#ifdef _WIN32
#include "sim/base/unique_fd.h"
#endif
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace support {

struct ChildProcessOptions {
    QStringList environment;  // "NAME=value" entries added to, or replacing, ours
    QString workingDirectory; // empty: ours
    // SeparateChannels: standard error is kept apart; MergedChannels: it joins standard output;
    // ForwardedErrorChannel: it goes where ours goes.
    QProcess::ProcessChannelMode channels = QProcess::SeparateChannels;
};

// A child of a test or a benchmark: a QProcess in a process group of its own, killed when the thread
// that started it ends (also when a time-out kills that outright), reading /dev/null. Built for
// Windows, the child is a Linux program that tests/windows/native-process-host starts in a group of
// its own for a test under Wine, and ends when the test lets go of it or ends; its PID is the Linux one. Its
// output is read whenever the caller's event loop runs and while it waits here, so that it never stalls on a
// full pipe. Every wait has a deadline; the destructor stops it.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False, with errorString() set, when the program cannot be started. A running one is stopped first.
    bool start(const QString& program, const QStringList& arguments, const ChildProcessOptions& options = {});
    // SIGTERM to its process group, up to `grace` for the group to end, then SIGKILL to what is left;
    // the child is reaped. What it wrote by then is kept.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    [[nodiscard]] bool isRunning();
    // Its PID, which is its process group's id, while it runs; 0 before and after.
    [[nodiscard]] qint64 pid();
    // The exit code once it has ended by itself; nullopt while it runs and after a signal ended it.
    [[nodiscard]] std::optional<int> exitCode();
    // True once it has ended, false when the deadline passed first.
    bool waitForFinished(const QDeadlineTimer& deadline);
    [[nodiscard]] QString errorString() const { return error_; }

    // Waits until more standard output arrives, the process ends or the deadline passes.
    void waitForOutput(const QDeadlineTimer& deadline);
    // Standard output (with standard error when merged) read so far and not yet taken.
    [[nodiscard]] QByteArray takeOutput();
    // The same as whole lines without their '\n', each decoded from UTF-8 by itself; a last line not
    // yet ended stays to be taken.
    [[nodiscard]] QStringList takeLines();
    // Takes lines as they come, handing each to `matches`, until it accepts one (true) or the process has
    // ended or the deadline passed without such a line (false). What follows the accepted line stays.
    bool waitForLine(const std::function<bool(const QString&)>& matches, const QDeadlineTimer& deadline);
    // All of standard error read so far.
    [[nodiscard]] const QByteArray& errorOutput();

private:
    // What start() does once the one before is stopped: each platform's own.
    bool startChild(const QString& program, const QStringList& arguments, const ChildProcessOptions& options);
    // The next whole line of what has been read, taken.
    std::optional<QString> nextLine();
    // What is left of the deadline in milliseconds, as Qt's and Winsock's waits take it; -1: forever.
    static int msecsLeft(const QDeadlineTimer& deadline);

#ifdef _WIN32
    // Reads what the host has sent until the deadline, or less once a frame has come; false when
    // nothing came. The host's frames: "KIND LENGTH\n" and LENGTH bytes.
    bool receive(const QDeadlineTimer& deadline);
    void takeFrames();
    void lostHost();

    sim::UniqueFd host_;  // the connection to the host, for as long as the child is looked after
    QByteArray received_; // what of the frames is not handled yet
    QByteArray output_;
    qint64 pid_ = 0;
    bool running_ = false;
    std::optional<int> exitCode_;
#else
    // True once no process of its group is alive, false when the deadline passed first.
    bool waitForGroupEnd(const QDeadlineTimer& deadline);

    std::unique_ptr<QProcess> process_;
    qint64 group_ = 0; // the PID it started with, kept for stop()
#endif
    QByteArray errors_;
    QString error_;
};

// A program run to its end, its standard output and error collected meanwhile.
struct Finished {
    bool ended = false; // false: it did not start, or was stopped when the limit ran out
    std::optional<int> exitCode;
    QByteArray output;
    QByteArray errors;
    QString startError; // why it did not start
};
[[nodiscard]] Finished runToEnd(const QString& program, const QStringList& arguments,
                                std::chrono::milliseconds limit);

} // namespace support
