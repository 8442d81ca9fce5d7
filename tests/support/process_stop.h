// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QProcess>

// Ends a child the polite way first (SIGTERM to its PID), then for sure, waiting at most timeoutMs for
// each.
inline void stopProcess(QProcess& process, int timeoutMs) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(timeoutMs);
    }
}
