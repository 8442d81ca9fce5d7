// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "child_process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Runs the module simulator on 127.0.0.1 with an ephemeral port for the length of one test fixture.
// The destructor ends the process by its PID and waits for it.
class SimProcess {
public:
    // Raw: request lines show the pw value as sent (the default). Masked: as the simulator logs it
    // when started without --log-secrets.
    enum class SecretLogging { Raw, Masked };

    explicit SimProcess(QStringList extraArguments = {}, SecretLogging secretLogging = SecretLogging::Raw);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with "--port 0 --log-secrets" (no --log-secrets when Masked) plus the extra
    // arguments, and waits (at most
    // 10 s) for it to print the port it listens on. False, with errorString() set, when it does not.
    // stop() sends SIGTERM, waits up to 5 s, then kills.
    bool start();
    void stop();

    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString portText() const { return QString::number(port_); }
    // 0 when not running.
    [[nodiscard]] qint64 processId() { return process_.pid(); }
    [[nodiscard]] QString errorString() const { return error_; }
    // What the simulator wrote to stderr so far.
    [[nodiscard]] QString errorOutput() { return QString::fromUtf8(process_.errorOutput()); }
    // The exit code once the process has ended, when it exited by itself (nullopt after a kill or crash).
    [[nodiscard]] std::optional<int> exitCode() { return process_.exitCode(); }

    // One request line: "ADDRESS:PORT METHOD TARGET", the client as the simulator saw it.
    struct LoggedRequest {
        QString line;          // as printed
        QString clientAddress; // "127.0.0.1"; empty when the line does not start with a client
        quint16 clientPort = 0;
        QString request; // "METHOD TARGET"; the whole line when it does not start with a client
    };

    // The requests printed so far ("GET <target>", without the client), oldest first. Waits until at
    // least minimumCount lines have arrived or timeoutMs has passed.
    QStringList requestLog(int minimumCount = 0, int timeoutMs = 2000);
    // The same, with the client of each.
    QList<LoggedRequest> loggedRequests(int minimumCount = 0, int timeoutMs = 2000);
    void clearRequestLog();

    // Path of the simulator binary built with the project.
    static QString program();

private:
    void readOutput();

    support::ChildProcess process_;
    QStringList extraArguments_;
    SecretLogging secretLogging_;
    QList<LoggedRequest> requests_;
    quint16 port_ = 0;
    QString error_;
};
