// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "child_process.h"

#include <QString>

// The panel program on a given X display through Qt's xcb platform. The destructor ends it by its
// PID and waits for it.
class PanelProcess {
public:
    // display: ":N".
    explicit PanelProcess(QString display);
    ~PanelProcess();
    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    // False, with errorString() set, when the program cannot be started.
    bool start();
    // SIGTERM, up to 5 s, then SIGKILL.
    void stop();

    [[nodiscard]] qint64 processId() { return process_.pid(); }
    [[nodiscard]] bool isRunning() { return process_.isRunning(); }
    [[nodiscard]] QString errorString() const { return process_.errorString(); }
    // What the program wrote to stdout and stderr so far.
    [[nodiscard]] QString output();

    // Path of the program built with the project.
    static QString program();

private:
    QString display_;
    support::ChildProcess process_;
    QByteArray output_;
};
