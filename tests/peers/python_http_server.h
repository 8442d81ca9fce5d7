// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "child_process.h"

#include <QString>
#include <QTemporaryDir>

// Python's http.server (Debian's python3) serving a directory of its own on 127.0.0.1, on a port it
// picks: a third-party HTTP server with its own idea of headers, types and error pages. It ignores
// the query, so the panel's requests fetch current_state.xml from the directory. The destructor ends
// the process by its PID and waits for it.
class PythonHttpServer {
public:
    PythonHttpServer();
    ~PythonHttpServer();
    PythonHttpServer(const PythonHttpServer&) = delete;
    PythonHttpServer& operator=(const PythonHttpServer&) = delete;

    // False, with errorString() set, when python3 is missing or does not say where it listens in 10 s.
    bool start();
    void stop();

    // Puts the bytes in the served directory as current_state.xml; false when it cannot.
    bool serveDocument(const QByteArray& bytes);
    // Removes current_state.xml, so that requests get the server's 404 page.
    bool removeDocument();

    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString errorString() const { return error_; }

private:
    QTemporaryDir directory_;
    support::ChildProcess process_;
    quint16 port_ = 0;
    QString error_;
};
