// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "sim_process.h"

#include <QDeadlineTimer>

namespace {

constexpr int startTimeoutMs = 10000;
const QString listeningPrefix = QStringLiteral("listening on 127.0.0.1:");

// "ADDRESS:PORT METHOD TARGET", ADDRESS the IPv4 loopback the simulator listens on. A line of any
// other shape is kept whole as the request, so that a test comparing requests shows it.
SimProcess::LoggedRequest parseRequestLine(const QString& line) {
    // The fallback for each rejected shape: the whole line as the request, no address and port 0.
    SimProcess::LoggedRequest unparsed{line, {}, 0, line};
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'), space);
    if (space < 0 || colon <= 0) {
        return unparsed;
    }
    bool ok = false;
    const uint port = line.mid(colon + 1, space - colon - 1).toUInt(&ok);
    const QString address = line.left(colon);
    // The range is checked before the cast to quint16, which would turn 70000 into 4464.
    if (!ok || port == 0 || port > 65535 || address.isEmpty()) {
        return unparsed;
    }
    return SimProcess::LoggedRequest{line, address, static_cast<quint16>(port), line.mid(space + 1)};
}

} // namespace

SimProcess::SimProcess(QStringList extraArguments, SecretLogging secretLogging)
    : extraArguments_(std::move(extraArguments))
    , secretLogging_(secretLogging) {}

SimProcess::~SimProcess() {
    stop();
}

QString SimProcess::program() {
    return QStringLiteral(QUORVANE_SIM_PATH);
}

bool SimProcess::start() {
    // stop() moves the old run's last lines into requests_, so it has to come before the clearing
    // below.
    stop();
    port_ = 0;
    error_.clear();
    requests_.clear();

    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    if (secretLogging_ == SecretLogging::Raw) {
        arguments << QStringLiteral("--log-secrets");
    }
    arguments << extraArguments_;
    if (!process_.start(program(), arguments)) {
        error_ = process_.errorString();
        return false;
    }

    // The listening line comes first; anything before it is kept as a request, so that a test shows it.
    const auto listening = [this](const QString& line) {
        if (!line.startsWith(listeningPrefix)) {
            requests_ << parseRequestLine(line);
            return false;
        }
        bool ok = false;
        const uint port = line.mid(listeningPrefix.size()).toUInt(&ok);
        // A port that does not parse or is out of range leaves port_ at the 0 set above, and the
        // line is not accepted.
        if (ok && port > 0 && port <= 65535) {
            port_ = static_cast<quint16>(port);
        }
        return port_ != 0;
    };
    if (process_.waitForLine(listening, QDeadlineTimer(startTimeoutMs))) {
        return true;
    }
    // Still running means the wait timed out, so the process must be ended here; otherwise it
    // exited before it was listening.
    if (process_.isRunning()) {
        error_ = QStringLiteral("the simulator printed no listening line within %1 ms").arg(startTimeoutMs);
        stop();
    } else {
        // -1 stands for an end without an exit code, such as a crash.
        error_ = QStringLiteral("the simulator exited with code %1").arg(process_.exitCode().value_or(-1));
    }
    if (const QString errors = errorOutput(); !errors.isEmpty()) {
        error_ += QStringLiteral(": ") + errors.trimmed();
    }
    return false;
}

void SimProcess::stop() {
    if (!process_.isRunning()) {
        return;
    }
    process_.stop();
    // Read after the end, so that lines printed during the shutdown still reach the log.
    readOutput();
}

QStringList SimProcess::requestLog(int minimumCount, int timeoutMs) {
    QStringList requests;
    for (const LoggedRequest& logged : loggedRequests(minimumCount, timeoutMs)) {
        requests << logged.request;
    }
    return requests;
}

// Returns everything since the last clear, not just new lines. The list can be shorter than
// minimumCount when the time runs out or the simulator ends.
QList<SimProcess::LoggedRequest> SimProcess::loggedRequests(int minimumCount, int timeoutMs) {
    readOutput();
    const QDeadlineTimer deadline(timeoutMs);
    while (requests_.size() < minimumCount && !deadline.hasExpired() && process_.isRunning()) {
        process_.waitForOutput(deadline);
        readOutput();
    }
    return requests_;
}

void SimProcess::clearRequestLog() {
    // Lines that have already arrived are taken in first, or they would turn up in the log after
    // the clear.
    readOutput();
    requests_.clear();
}

void SimProcess::readOutput() {
    for (const QString& line : process_.takeLines()) {
        requests_ << parseRequestLine(line);
    }
}
