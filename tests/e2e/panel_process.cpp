// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel_process.h"

#include "process_stop.h"

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;

} // namespace

PanelProcess::PanelProcess(const QString& display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Killed with the test process, also when that one dies on a timeout.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

PanelProcess::~PanelProcess() {
    stop();
}

QString PanelProcess::program() {
    return QStringLiteral(QUORVANE_PANEL_PATH);
}

bool PanelProcess::start() {
    stop();
    error_.clear();
    output_.clear();
    process_.start(program(), {}, QIODevice::ReadOnly);
    if (!process_.waitForStarted(startTimeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program(), process_.errorString());
        return false;
    }
    return true;
}

void PanelProcess::stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    stopProcess(process_, stopTimeoutMs);
    collectOutput();
}

QString PanelProcess::output() {
    collectOutput();
    return output_;
}

void PanelProcess::collectOutput() {
    output_ += QString::fromLocal8Bit(process_.readAll());
}
