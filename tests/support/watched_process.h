// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "child_process.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct WatchedProcessOptions {
    QStringList environment;  // "NAME=value" entries added to, or replacing, the test's own
    QString workingDirectory; // empty: the test's
    bool mergeErrors = false; // standard error joins standard output
};

// A child process of a test, killed with the test when that one is killed outright. Its standard
// output and error are read whenever the test's event loop runs (QTest::qWaitFor and friends) and
// while waiting here, so that it never stalls on a full pipe; the test takes them when it likes. The
// destructor ends it by its PID.
class WatchedProcess {
public:
    WatchedProcess() = default;
    ~WatchedProcess();
    WatchedProcess(const WatchedProcess&) = delete;
    WatchedProcess& operator=(const WatchedProcess&) = delete;

    // False, with errorString() set, when the program cannot be started. A running one is stopped first.
    bool start(const QString& program, const QStringList& arguments,
               const WatchedProcessOptions& options = {});
    // SIGTERM, up to `grace` for the end, then SIGKILL; what it wrote by then is kept.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    [[nodiscard]] bool isRunning();
    // 0 once it has ended (or before it started).
    [[nodiscard]] qint64 processId();
    // The exit code once it has ended by itself; nullopt while it runs and after a kill or crash.
    [[nodiscard]] std::optional<int> exitCode() const;
    [[nodiscard]] QString errorString() const { return error_; }

    // Waits until more output arrives, its output ends or the deadline passes.
    void waitForOutput(const QDeadlineTimer& deadline);
    // Standard output (with standard error when merged) read so far and not yet taken.
    [[nodiscard]] QByteArray takeOutput();
    // The same as whole lines without their '\n', each decoded from UTF-8 by itself so that a character
    // split between two reads stays whole; a last line not yet ended stays to be taken.
    [[nodiscard]] QStringList takeLines();
    // Takes lines as they come, handing each to `matches`, until it accepts one (true) or the process has
    // ended or the deadline passed without such a line (false). What follows the accepted line stays.
    bool waitForLine(const std::function<bool(const QString&)>& matches, const QDeadlineTimer& deadline);
    // All of standard error read so far.
    [[nodiscard]] const QByteArray& errorOutput();

private:
    struct Channel {
        support::UniqueFd* pipe = nullptr;
        QByteArray* into = nullptr;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    void watch(Channel& channel, support::UniqueFd& pipe, QByteArray& into);
    // Reads what the channel holds without waiting; true when bytes came, false when none were there or
    // its stream has ended.
    bool readNow(Channel& channel);
    void readAll();
    // The next whole line of what has been read, taken.
    std::optional<QString> nextLine();

    std::optional<support::ChildProcess> process_;
    Channel output_;
    Channel errors_;
    QByteArray outputBytes_;
    QByteArray errorBytes_;
    QString error_;
};
