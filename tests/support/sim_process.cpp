#include "sim_process.h"

#include "process_stop.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;
const QString listeningPrefix = QStringLiteral("listening on 127.0.0.1:");

} // namespace

SimProcess::SimProcess(QStringList extraArguments, SecretLogging secretLogging)
    : extraArguments_(std::move(extraArguments))
    , secretLogging_(secretLogging) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // A test killed outright (a CTest time-out) must not leave its simulator running.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Collect lines whenever the test's event loop runs (QTRY_* and friends), not only while waiting here.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] { readOutput(); });
    QObject::connect(&process_, &QProcess::finished, &process_,
                     [this](int code, QProcess::ExitStatus status) {
                         exitCode_ = status == QProcess::NormalExit ? std::optional<int>(code) : std::nullopt;
                     });
}

SimProcess::~SimProcess() {
    stop();
}

QString SimProcess::program() {
    return QStringLiteral(QUORVANE_SIM_PATH);
}

bool SimProcess::start() {
    stop();
    port_ = 0;
    error_.clear();
    errorOutput_.clear();
    pendingOutput_.clear();
    requestLines_.clear();
    exitCode_.reset();

    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    if (secretLogging_ == SecretLogging::Raw) {
        arguments << QStringLiteral("--log-secrets");
    }
    arguments << extraArguments_;
    process_.start(program(), arguments, QIODevice::ReadOnly);

    const QDeadlineTimer deadline(startTimeoutMs);
    if (!process_.waitForStarted(startTimeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program(), process_.errorString());
        return false;
    }
    while (port_ == 0 && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        readOutput();
    }
    if (port_ != 0) {
        return true;
    }
    readOutput();
    if (process_.state() == QProcess::Running) {
        error_ = QStringLiteral("the simulator printed no listening line within %1 ms").arg(startTimeoutMs);
        stop();
    } else {
        error_ = QStringLiteral("the simulator exited with code %1").arg(process_.exitCode());
    }
    if (!errorOutput_.isEmpty()) {
        error_ += QStringLiteral(": ") + errorOutput_.trimmed();
    }
    return false;
}

void SimProcess::stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    stopProcess(process_, stopTimeoutMs);
    readOutput();
}

QStringList SimProcess::requestLog(int minimumCount, int timeoutMs) {
    readOutput();
    const QDeadlineTimer deadline(timeoutMs);
    while (requestLines_.size() < minimumCount && !deadline.hasExpired() &&
           process_.state() == QProcess::Running) {
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        readOutput();
    }
    return requestLines_;
}

void SimProcess::clearRequestLog() {
    readOutput();
    requestLines_.clear();
}

void SimProcess::readOutput() {
    pendingOutput_ += QString::fromUtf8(process_.readAllStandardOutput());
    errorOutput_ += QString::fromUtf8(process_.readAllStandardError());
    qsizetype end = 0;
    while ((end = pendingOutput_.indexOf(QLatin1Char('\n'))) >= 0) {
        const QString line = pendingOutput_.left(end);
        pendingOutput_.remove(0, end + 1);
        if (port_ == 0 && line.startsWith(listeningPrefix)) {
            bool ok = false;
            const uint port = line.mid(listeningPrefix.size()).toUInt(&ok);
            if (ok && port > 0 && port <= 65535) {
                port_ = static_cast<quint16>(port);
            }
            continue;
        }
        requestLines_ << line;
    }
}
