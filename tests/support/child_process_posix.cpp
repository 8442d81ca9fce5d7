// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "child_process.h"

// ChildProcess on Linux: a QProcess in a process group of its own.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace support {
namespace {

constexpr int startTimeoutMs = 10000;
// After SIGKILL only a process stuck in the kernel takes longer.
constexpr int killedTimeoutMs = 5000;

// Whether a process of the group is still alive. Its zombies do not count: a member orphaned by the
// child's end waits for whoever reaps orphans here, which may take its time.
bool groupAlive(pid_t group) {
    if (::kill(-group, 0) != 0) {
        return false;
    }
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!entry.front().isDigit() || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "PID (NAME) STATE PPID PGRP ...": NAME may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z" && fields[0] != "X") {
            return true;
        }
    }
    return false;
}

} // namespace

bool ChildProcess::startChild(const QString& program, const QStringList& arguments,
                              const ChildProcessOptions& options) {
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : options.environment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process_->setProcessEnvironment(environment);
    process_->setWorkingDirectory(options.workingDirectory);
    process_->setProcessChannelMode(options.channels);
    process_->setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        // Async-signal-safe calls only: the child of a threaded process until the exec.
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(127); // the parent has already gone
        }
    });
    process_->start(program, arguments);
    if (!process_->waitForStarted(startTimeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, process_->errorString());
        process_->kill();
        process_->waitForFinished(killedTimeoutMs);
        return false;
    }
    group_ = process_->processId();
    return true;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (group_ == 0) {
        return;
    }
    if (groupAlive(static_cast<pid_t>(group_))) {
        ::kill(static_cast<pid_t>(-group_), SIGTERM);
        if (!waitForGroupEnd(QDeadlineTimer(grace))) {
            ::kill(static_cast<pid_t>(-group_), SIGKILL);
            waitForGroupEnd(QDeadlineTimer(killedTimeoutMs));
        }
    }
    waitForFinished(QDeadlineTimer(killedTimeoutMs));
    group_ = 0;
}

bool ChildProcess::waitForGroupEnd(const QDeadlineTimer& deadline) {
    // While the child runs, its group lives: wait for the child itself, which is reaped as it ends.
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(msecsLeft(deadline))) {
        return false;
    }
    // The rest of its group can only be looked at.
    while (groupAlive(static_cast<pid_t>(group_))) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(std::min(10, msecsLeft(deadline))));
    }
    return true;
}

bool ChildProcess::waitForFinished(const QDeadlineTimer& deadline) {
    return !process_ || process_->state() == QProcess::NotRunning ||
           process_->waitForFinished(msecsLeft(deadline));
}

bool ChildProcess::isRunning() {
    // A wait of no time reads what the pipes hold and notices an end.
    return !waitForFinished(QDeadlineTimer(0));
}

qint64 ChildProcess::pid() {
    return isRunning() ? process_->processId() : 0;
}

std::optional<int> ChildProcess::exitCode() {
    if (!process_ || isRunning() || process_->error() == QProcess::FailedToStart ||
        process_->exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_->exitCode();
}

void ChildProcess::waitForOutput(const QDeadlineTimer& deadline) {
    if (isRunning()) {
        process_->waitForReadyRead(msecsLeft(deadline));
    }
}

QByteArray ChildProcess::takeOutput() {
    waitForFinished(QDeadlineTimer(0));
    return process_ ? process_->readAllStandardOutput() : QByteArray();
}

std::optional<QString> ChildProcess::nextLine() {
    if (!process_ || !process_->canReadLine()) {
        return std::nullopt;
    }
    return QString::fromUtf8(process_->readLine().chopped(1));
}

const QByteArray& ChildProcess::errorOutput() {
    waitForFinished(QDeadlineTimer(0));
    if (process_) {
        errors_ += process_->readAllStandardError();
    }
    return errors_;
}

} // namespace support
