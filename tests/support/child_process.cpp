// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// What ChildProcess does alike on every platform, on top of what child_process_posix.cpp and
// child_process_hosted.cpp do each their own way.
#include "child_process.h"

#include <algorithm>
#include <climits>

namespace support {

bool ChildProcess::start(const QString& program, const QStringList& arguments,
                         const ChildProcessOptions& options) {
    stop();
    errors_.clear();
    error_.clear();
    return startChild(program, arguments, options);
}

int ChildProcess::msecsLeft(const QDeadlineTimer& deadline) {
    return deadline.isForever() ? -1
                                : static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

ChildProcess::~ChildProcess() {
    stop();
}

QStringList ChildProcess::takeLines() {
    waitForFinished(QDeadlineTimer(0));
    QStringList lines;
    while (auto line = nextLine()) {
        lines << std::move(*line);
    }
    return lines;
}

bool ChildProcess::waitForLine(const std::function<bool(const QString&)>& matches,
                               const QDeadlineTimer& deadline) {
    while (true) {
        // Asked before the lines are taken, so that everything a process wrote before it ended is looked at.
        const bool running = isRunning();
        while (const auto line = nextLine()) {
            if (matches(*line)) {
                return true;
            }
        }
        if (!running || deadline.hasExpired()) {
            return false;
        }
        waitForOutput(deadline);
    }
}

Finished runToEnd(const QString& program, const QStringList& arguments, std::chrono::milliseconds limit) {
    Finished finished;
    ChildProcess child;
    if (!child.start(program, arguments)) {
        finished.startError = child.errorString();
        return finished;
    }
    finished.ended = child.waitForFinished(QDeadlineTimer(limit));
    child.stop();
    finished.exitCode = child.exitCode();
    finished.output = child.takeOutput();
    finished.errors = child.errorOutput();
    return finished;
}

} // namespace support
