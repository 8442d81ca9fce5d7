// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// ChildProcess under Wine: a Windows program there cannot start a Linux one that it could read and
// end, so tests/windows/native-process-host starts it, hands on what it writes and ends it by its PID.
#include "child_process.h"
#include "loopback_client.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>
#include <windows.h>
#include <winsock2.h>

namespace support {
namespace {

// Drives a Linux child through a host process, over one loopback connection per child.
// startChild() sends a single JSON line, and stop() may later send a stop line; what comes back is
// a stream of frames. receive() is the one reader of the socket: it fills received_, from which
// takeFrames() updates pid_, output_, errors_, exitCode_ and running_. Most queries first read
// whatever is already waiting, so they answer for the present moment. Losing the connection counts
// as the child's end.
constexpr int startTimeoutMs = 10000;
// Past the grace the host kills, and after SIGKILL only a process stuck in the kernel takes longer.
constexpr int killedTimeoutMs = 5000;
const QByteArray hostVariable = QByteArrayLiteral("QUORVANE_NATIVE_PROCESS_HOST");

// One send() may accept only part of the data, so the loop goes on from the first unsent byte.
bool sendAll(const sim::UniqueFd& socket, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        const int count = ::send(static_cast<SOCKET>(socket.get()), data.constData() + sent,
                                 static_cast<int>(data.size() - sent), 0);
        if (count <= 0) {
            return false;
        }
        sent += count;
    }
    return true;
}

// A file a test made and names by its Windows name ("C:/users/.../body1"), as a program or an
// argument, is named by its Linux name, which Wine's kernel32 tells; anything else goes as it is.
QString linuxName(const QString& argument) {
    // Matches "C:/x" and "C:\x", but not "/usr/bin/x" or "C:x". An empty working directory does
    // not match either and stays empty.
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    if (!drivePath.match(argument).hasMatch() || !QFileInfo::exists(argument)) {
        return argument;
    }
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    // Looked up at run time because the function is Wine's own: linking to it would fail
    // elsewhere, and without it the argument goes unchanged.
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr) {
        return argument;
    }
    const std::wstring windowsName =
        QDir::toNativeSeparators(QFileInfo(argument).absoluteFilePath()).toStdWString();
    // Wine allocates the name on the process heap, so HeapFree must release it, not delete or
    // free().
    const std::unique_ptr<char, void (*)(char*)> name(
        unixFileName(windowsName.c_str()), [](char* held) { ::HeapFree(::GetProcessHeap(), 0, held); });
    return name ? QString::fromUtf8(name.get()) : argument;
}

QString channelsName(QProcess::ProcessChannelMode channels) {
    switch (channels) {
    case QProcess::MergedChannels:
        return QStringLiteral("merged");
    case QProcess::ForwardedErrorChannel:
        return QStringLiteral("forwarded");
    default:
        return QStringLiteral("separate");
    }
}

} // namespace

bool ChildProcess::startChild(const QString& program, const QStringList& arguments,
                              const ChildProcessOptions& options) {
    // start() has already run stop() and cleared the error texts; that leaves pid_ at 0 and error_
    // empty, which the wait for the first frame relies on.
    output_.clear();
    received_.clear();
    exitCode_.reset();
    const auto fail = [&](const QString& why) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, why);
        host_.reset();
        running_ = false;
        pid_ = 0;
        return false;
    };
    // "PORT:TOKEN"
    const QList<QByteArray> host = qgetenv(hostVariable.constData()).split(':');
    bool ok = false;
    const uint port = host.value(0).toUInt(&ok);
    // An unset variable splits into one empty item and fails the size test, which also guards
    // at(1) below. A port of 70000 is refused here, as the cast to quint16 would turn it into
    // 4464.
    if (host.size() != 2 || !ok || port == 0 || port > 65535) {
        return fail(QStringLiteral("%1 names no native process host").arg(QString::fromLatin1(hostVariable)));
    }
    host_ = connectToLoopback(static_cast<quint16>(port));
    if (!host_.valid()) {
        return fail(QStringLiteral("the native process host on port %1 cannot be reached").arg(port));
    }
    QStringList linuxArguments;
    for (const QString& argument : arguments) {
        linuxArguments << linuxName(argument);
    }
    const QJsonObject request{
        {QStringLiteral("token"), QString::fromLatin1(host.at(1))},
        {QStringLiteral("program"), linuxName(program)},
        {QStringLiteral("arguments"), QJsonArray::fromStringList(linuxArguments)},
        {QStringLiteral("environment"), QJsonArray::fromStringList(options.environment)},
        {QStringLiteral("workingDirectory"), linuxName(options.workingDirectory)},
        {QStringLiteral("channels"), channelsName(options.channels)},
    };
    // Compact JSON holds no raw line break, since those inside strings are escaped, so '\n' marks
    // the end of the request.
    if (!sendAll(host_, QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n')) {
        return fail(QStringLiteral("the native process host took no request"));
    }
    // Its first frame says whether the program runs.
    const QDeadlineTimer deadline(startTimeoutMs);
    // Set before reading, because a short-lived program's "started" and "exit" frames can arrive
    // in one receive(); setting it afterwards would mark an ended child as running.
    running_ = true;
    while (pid_ == 0 && error_.isEmpty() && host_.valid() && !deadline.hasExpired()) {
        receive(deadline);
    }
    if (pid_ == 0) {
        const QString why =
            error_.isEmpty() ? QStringLiteral("the native process host did not start it") : error_;
        return fail(why);
    }
    return true;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (!host_.valid()) {
        pid_ = 0;
        return;
    }
    // With the default grace of 5 s this sends "stop 5000" and waits up to 5000 + 2 × 5000 = 15000
    // ms. The wait also collects the last output and the exit code, which closing the connection
    // first would lose.
    if (running_ && sendAll(host_, QByteArrayLiteral("stop ") + QByteArray::number(grace.count()) + '\n')) {
        waitForFinished(QDeadlineTimer(grace.count() + 2 * killedTimeoutMs));
    }
    // Whatever is left, the host ends once the connection closes.
    host_.reset();
    running_ = false;
    pid_ = 0;
}

bool ChildProcess::receive(const QDeadlineTimer& deadline) {
    if (!host_.valid()) {
        return false;
    }
    const auto handle = static_cast<SOCKET>(host_.get());
    WSAPOLLFD readable{handle, POLLRDNORM, 0};
    const int ready = ::WSAPoll(&readable, 1, msecsLeft(deadline));
    // Zero means that the time ran out and keeps the connection; a negative result gives it up.
    if (ready <= 0) {
        if (ready < 0) {
            lostHost();
        }
        return false;
    }
    char buffer[65536];
    const int count = ::recv(handle, buffer, sizeof buffer, 0);
    // Zero is the host closing its end, a negative count an error; either way no more frames can
    // come.
    if (count <= 0) {
        lostHost();
        return false;
    }
    received_.append(buffer, count);
    takeFrames();
    return true;
}

// Handles every complete frame and leaves a partial one for the next call, since TCP keeps no
// frame boundaries. With "out 5\nhelloexi" the newline is at 5, so 5 + 1 + 5 = 11 bytes are taken
// and "exi" waits for the rest.
void ChildProcess::takeFrames() {
    while (true) {
        const qsizetype newline = received_.indexOf('\n');
        if (newline < 0) {
            return;
        }
        const QList<QByteArray> head = received_.left(newline).split(' ');
        bool ok = false;
        const qsizetype length = head.size() == 2 ? head.at(1).toLongLong(&ok) : -1;
        if (!ok || length < 0) {
            // Without a valid length the start of the next frame cannot be found, so the
            // connection is dropped.
            error_ = QStringLiteral("the native process host sent a frame of no known shape");
            lostHost();
            return;
        }
        if (received_.size() < newline + 1 + length) {
            return;
        }
        // This refers into head, which has its own bytes, so removing the frame from received_
        // does not disturb it.
        const QByteArray& kind = head.at(0);
        const QByteArray payload = received_.mid(newline + 1, length);
        received_.remove(0, newline + 1 + length);
        if (kind == "started") {
            pid_ = payload.toLongLong();
        } else if (kind == "failed") {
            error_ = QString::fromUtf8(payload);
            running_ = false;
        } else if (kind == "out") {
            output_ += payload;
        } else if (kind == "err") {
            errors_ += payload;
        } else if (kind == "exit") {
            // "code N", or "signal N", which leaves no exit code.
            const QList<QByteArray> ending = payload.split(' ');
            if (ending.size() == 2 && ending.at(0) == "code") {
                exitCode_ = ending.at(1).toInt();
            }
            running_ = false;
        }
    }
}

void ChildProcess::lostHost() {
    // Without its host nothing more can be known of the child, which the host ends as it notices.
    host_.reset();
    running_ = false;
}

// The deadline ends the loop only when a receive() brought nothing. That is why a deadline of 0
// still drains everything already waiting, which the query methods depend on.
bool ChildProcess::waitForFinished(const QDeadlineTimer& deadline) {
    while (running_ && host_.valid()) {
        if (!receive(deadline) && deadline.hasExpired()) {
            break;
        }
    }
    return !running_;
}

bool ChildProcess::isRunning() {
    return !waitForFinished(QDeadlineTimer(0));
}

qint64 ChildProcess::pid() {
    return isRunning() ? pid_ : 0;
}

std::optional<int> ChildProcess::exitCode() {
    // isRunning() comes first because it may read the "exit" frame that sets exitCode_.
    return isRunning() ? std::nullopt : exitCode_;
}

void ChildProcess::waitForOutput(const QDeadlineTimer& deadline) {
    // Measured before isRunning(), which may itself read output; that output then ends the wait at
    // once.
    const qsizetype before = output_.size();
    while (isRunning() && output_.size() == before && !deadline.hasExpired()) {
        receive(deadline);
    }
}

QByteArray ChildProcess::takeOutput() {
    waitForFinished(QDeadlineTimer(0));
    return std::exchange(output_, {});
}

// Reads nothing from the socket, only from output_: "ab\ncd" yields "ab" and leaves "cd". An empty
// line gives an empty string, not nullopt.
std::optional<QString> ChildProcess::nextLine() {
    const qsizetype newline = output_.indexOf('\n');
    if (newline < 0) {
        return std::nullopt;
    }
    QString line = QString::fromUtf8(output_.left(newline));
    output_.remove(0, newline + 1);
    return line;
}

// Unlike takeOutput() this removes nothing; the reference is to the member itself, which later
// reads extend and the next start() clears.
const QByteArray& ChildProcess::errorOutput() {
    waitForFinished(QDeadlineTimer(0));
    return errors_;
}

} // namespace support
