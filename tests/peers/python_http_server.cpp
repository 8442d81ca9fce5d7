// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "python_http_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Runs Python's http.server as a child process over a temporary directory and learns the port from
// its output. start() passes port 0, so that the system picks a free one, then reads lines until
// one names it. serveDocument() and removeDocument() work on the file alone, so a running server
// needs no restart between documents.
constexpr int startTimeoutMs = 10000;
const QString documentName = QStringLiteral("current_state.xml");

} // namespace

PythonHttpServer::PythonHttpServer() = default;

PythonHttpServer::~PythonHttpServer() {
    stop();
}

bool PythonHttpServer::start() {
    if (!directory_.isValid()) {
        error_ = QStringLiteral("no directory to serve");
        return false;
    }
    const QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty()) {
        error_ = QStringLiteral("python3 is missing: scripts/install-deps installs it");
        return false;
    }
    support::ChildProcessOptions options;
    options.workingDirectory = directory_.path();
    // waitForLine() reads standard output, so merging lets Python's own complaints on standard
    // error reach the failure text below.
    options.channels = QProcess::MergedChannels;
    // Unbuffered, so that the line that names the port arrives at once.
    if (!process_.start(python,
                        {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")},
                        options)) {
        error_ = process_.errorString();
        return false;
    }
    const QRegularExpression serving(QStringLiteral("Serving HTTP on 127\\.0\\.0\\.1 port (\\d+)"));
    QString output;
    // waitForLine() takes each line it hands over, so the lines are collected here for the error
    // message; takeOutput() adds what is left, such as an unfinished last line.
    const auto servingLine = [&](const QString& line) {
        output += line + QLatin1Char('\n');
        const auto match = serving.match(line);
        if (match.hasMatch()) {
            port_ = static_cast<quint16>(match.captured(1).toUInt());
        }
        return match.hasMatch();
    };
    if (process_.waitForLine(servingLine, QDeadlineTimer(startTimeoutMs))) {
        return port_ != 0;
    }
    error_ = QStringLiteral("http.server did not say where it listens: ") + output +
             QString::fromUtf8(process_.takeOutput());
    stop();
    return false;
}

void PythonHttpServer::stop() {
    process_.stop();
}

bool PythonHttpServer::serveDocument(const QByteArray& bytes) {
    QFile file(directory_.filePath(documentName));
    // Truncating keeps a shorter document from ending in the tail of a longer one before it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool PythonHttpServer::removeDocument() {
    QFile file(directory_.filePath(documentName));
    // A file that is already absent counts as removed.
    return !file.exists() || file.remove();
}
