// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "watched_process.h"

#include "std_strings.h"

#include <array>
#include <cerrno>
#include <poll.h>

using support::stdStrings;

WatchedProcess::~WatchedProcess() {
    // Uses the default grace, so destroying the object can block for about 5 s when the child
    // ignores SIGTERM. The channels are declared after process_ and are therefore destroyed before
    // it, notifiers ahead of the pipes they watch.
    stop();
}

bool WatchedProcess::start(const QString& program, const QStringList& arguments,
                           const WatchedProcessOptions& options) {
    stop();
    // The notifiers go before the descriptors they watch.
    output_ = {};
    errors_ = {};
    process_.reset();
    // Output of the previous run that nobody has taken is dropped here, including what the stop
    // above has just read.
    outputBytes_.clear();
    errorBytes_.clear();
    error_.clear();

    support::SpawnOptions spawn;
    spawn.environment = stdStrings(options.environment);
    spawn.workingDirectory = options.workingDirectory.toStdString();
    spawn.output = support::Stream::pipe;
    spawn.errors = options.mergeErrors ? support::Stream::merged : support::Stream::pipe;
    spawn.diesWithParent = true;
    std::string why;
    process_ = support::ChildProcess::start(stdStrings(QStringList{program} + arguments), spawn, &why);
    // The channels are still empty at this point, so after a failed start the reading and taking
    // methods find no pipe and return nothing.
    if (!process_) {
        error_ = QStringLiteral("cannot start ") + QString::fromStdString(why);
        return false;
    }
    // watch() keeps the address of the pipe, so it may run only once process_ holds the new child,
    // and the channels must be cleared before process_ is replaced.
    watch(output_, process_->output(), outputBytes_);
    if (!options.mergeErrors) {
        watch(errors_, process_->errors(), errorBytes_);
    }
    return true;
}

void WatchedProcess::watch(Channel& channel, support::UniqueFd& pipe, QByteArray& into) {
    channel.pipe = &pipe;
    channel.into = &into;
    channel.notifier = std::make_unique<QSocketNotifier>(pipe.get(), QSocketNotifier::Read);
    // The handler refers to this object and its channel by address, which copying or moving would
    // break. With the notifier as context, the connection goes when the notifier does.
    QObject::connect(channel.notifier.get(), &QSocketNotifier::activated, channel.notifier.get(),
                     [this, &channel] { readNow(channel); });
}

bool WatchedProcess::readNow(Channel& channel) {
    if (channel.pipe == nullptr || !channel.pipe->valid()) {
        return false;
    }
    std::string bytes;
    // A deadline of now makes this a read that does not wait, so it can be called whether or not
    // anything has arrived.
    const bool open = support::readSome(channel.pipe->get(), bytes, std::chrono::steady_clock::now());
    channel.into->append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!open) {
        // The notifier goes before the descriptor it watches.
        channel.notifier.reset();
        channel.pipe->reset();
    }
    return !bytes.empty();
}

void WatchedProcess::readAll() {
    for (Channel* channel : {&output_, &errors_}) {
        // A chunk at a time, until the pipe holds no more.
        while (readNow(*channel)) {
        }
    }
}

void WatchedProcess::stop(std::chrono::milliseconds grace) {
    if (process_) {
        process_->stop(grace);
        // Read after the end, so that what the child wrote while it was stopping is kept as well.
        readAll();
    }
}

bool WatchedProcess::isRunning() {
    return process_ && process_->running();
}

qint64 WatchedProcess::processId() {
    return isRunning() ? process_->pid() : 0;
}

std::optional<int> WatchedProcess::exitCode() const {
    return process_ ? process_->exitCode() : std::nullopt;
}

void WatchedProcess::waitForOutput(const QDeadlineTimer& deadline) {
    std::array<pollfd, 2> watched{};
    nfds_t count = 0;
    for (const Channel* channel : {&output_, &errors_}) {
        if (channel->pipe != nullptr && channel->pipe->valid()) {
            // Open pipes are packed to the front, so if only standard error is still open it takes
            // slot 0 and count is 1.
            watched.at(count++) = pollfd{channel->pipe->get(), POLLIN, 0};
        }
    }
    // remainingTime() is -1 for a deadline that never expires, which becomes 0 here; both uses
    // below therefore ask isForever() first.
    const auto timeout = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    if (count == 0) {
        // Nothing more can come: what is left to wait for is the end.
        if (process_) {
            process_->wait(std::chrono::milliseconds(deadline.isForever() ? 3'600'000 : timeout));
        }
        return;
    }
    // A signal may cut the wait short with nothing read, so callers have to check their condition
    // again, as waitForLine() does in its loop.
    if (::poll(watched.data(), count, deadline.isForever() ? -1 : timeout) < 0 && errno != EINTR) {
        return;
    }
    readAll();
}

QByteArray WatchedProcess::takeOutput() {
    readAll();
    return std::exchange(outputBytes_, QByteArray());
}

QStringList WatchedProcess::takeLines() {
    readAll();
    QStringList lines;
    while (auto line = nextLine()) {
        lines << std::move(*line);
    }
    return lines;
}

bool WatchedProcess::waitForLine(const std::function<bool(const QString&)>& matches,
                                 const QDeadlineTimer& deadline) {
    while (true) {
        // Asked before the read, so that everything a process wrote before it ended is looked at.
        const bool running = isRunning();
        readAll();
        while (const auto line = nextLine()) {
            if (matches(*line)) {
                return true;
            }
        }
        // Tested after the read, so even a deadline already past gets one look at the output that
        // is there.
        if (!running || deadline.hasExpired()) {
            return false;
        }
        waitForOutput(deadline);
    }
}

std::optional<QString> WatchedProcess::nextLine() {
    const qsizetype end = outputBytes_.indexOf('\n');
    if (end < 0) {
        return std::nullopt;
    }
    QString line = QString::fromUtf8(outputBytes_.left(end));
    // Removes the '\n' too: for "ab\ncd" end is 2, the line is "ab" and three bytes go, leaving
    // "cd".
    outputBytes_.remove(0, end + 1);
    return line;
}

const QByteArray& WatchedProcess::errorOutput() {
    // The caller gets a reference to the live buffer: later reads add to it and start() empties
    // it, so a lasting value needs a copy.
    readAll();
    return errorBytes_;
}
