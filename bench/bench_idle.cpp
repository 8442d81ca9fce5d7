// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Idle: the real program on the X display that DISPLAY names (tests/support/xvfb-session gives it one),
// left alone after start-up, must accrue no CPU time (no timers, no polling). Prints one figure line:
// clock ticks (utime + stime) accrued, CPU nanoseconds of all its threads and their wake-ups (context
// switches) over the idle time.
//   bench-idle [--settle-ms=N] [--idle-ms=N] [--figures=PATH]
#include "child_process.h"

#include <QCoreApplication>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#ifndef QUORVANE_PANEL_PATH
#error "QUORVANE_PANEL_PATH must name the built program"
#endif

namespace {

// Samples a child process's CPU use before and after a quiet period and reports the differences.
// main starts the program, waits out the settle time, calls cpuUse, waits out the idle time and
// calls it again. cpuUse takes the ticks from the process's stat file and adds up run time and
// context switches over its threads. These counters run from the start of the process or thread,
// so it takes two samples to cover the idle time alone.
struct CpuUse {
    long long ticks = 0;   // utime + stime, in clock ticks
    long long runNs = 0;   // time on a CPU, all threads, from schedstat
    long long wakeUps = 0; // voluntary + involuntary context switches, all threads
};

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    // Streams the file to its end instead of asking for its size, since files under /proc report a
    // size of 0.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Fields 14 and 15 of /proc/PID/stat, counted after the ")" that ends the command name.
std::optional<long long> ticks(pid_t pid) {
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The last ")" is the one that counts, because a command name may itself contain brackets or
    // spaces.
    if (!stat || stat->rfind(')') == std::string::npos) {
        return std::nullopt;
    }
    // Skips the ")" and the blank after it, so the first word read is field 3, where the loop
    // starts counting.
    std::istringstream fields(stat->substr(stat->rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoll(field);
        } else if (index == 15) {
            stime = std::stoll(field);
        }
    }
    return utime + stime;
}

// Takes the first match. "voluntary_ctxt_switches:" is also the tail of the nonvoluntary line, but
// the kernel prints the voluntary line first. A missing name counts as 0.
long long statusValue(const std::string& status, const std::string& name) {
    const auto at = status.find(name + ":");
    return at == std::string::npos ? 0 : std::stoll(status.substr(at + name.size() + 1));
}

std::optional<CpuUse> cpuUse(pid_t pid) {
    const auto total = ticks(pid);
    if (!total) {
        return std::nullopt;
    }
    CpuUse use{*total, 0, 0};
    std::error_code error;
    // With the error code, a task directory that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        // A thread may end between the listing and the read; its file then fails to open and adds
        // nothing.
        if (const auto schedstat = readFile(task.path() / "schedstat")) {
            // The first number in schedstat is the time on a CPU; stoll stops at the blank behind
            // it.
            use.runNs += std::stoll(*schedstat);
        }
        if (const auto status = readFile(task.path() / "status")) {
            use.wakeUps += statusValue(*status, "voluntary_ctxt_switches") +
                           statusValue(*status, "nonvoluntary_ctxt_switches");
        }
    }
    return use;
}

std::optional<long> milliseconds(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number from 0 up: "10ms", "-5", an empty text and a value too large
    // for long are all refused.
    return error == std::errc{} && end == text.data() + text.size() && value >= 0 ? std::optional(value)
                                                                                  : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    long settleMs = 1000;
    long idleMs = 10000;
    std::string figuresPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::optional<long> value;
        // 12 is the length of "--settle-ms=". A bad number makes the condition false, so the
        // argument falls through to the usage message.
        if (argument.starts_with("--settle-ms=") && (value = milliseconds(argument.substr(12)))) {
            settleMs = *value;
        } else if (argument.starts_with("--idle-ms=") && (value = milliseconds(argument.substr(10)))) {
            idleMs = *value;
        } else if (argument.starts_with("--figures=")) {
            figuresPath = std::string(argument.substr(10));
        } else {
            std::cerr << "usage: " << argv[0] << " [--settle-ms=N] [--idle-ms=N] [--figures=PATH]\n";
            return 2;
        }
    }

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::cerr << "bench-idle: no X display; run it under tests/support/xvfb-session\n";
        return 1;
    }
    support::ChildProcessOptions options;
    options.environment = {QStringLiteral("QT_QPA_PLATFORM=xcb")};
    // The program's output goes straight to this one's, so there is no pipe to read while this
    // process sleeps.
    options.channels = QProcess::ForwardedChannels;
    support::ChildProcess panel;
    if (!panel.start(QStringLiteral(QUORVANE_PANEL_PATH), {}, options)) {
        std::cerr << "bench-idle: " << panel.errorString().toStdString() << '\n';
        return 1;
    }
    const auto pid = static_cast<pid_t>(panel.pid());
    // Keeps start-up work out of the first sample.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const auto before = cpuUse(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    const auto after = cpuUse(pid);
    // A process that has exited can keep a readable stat file until it is reaped, so two good
    // samples do not prove that it ran throughout.
    if (!before || !after || !panel.isRunning()) {
        std::cerr << "bench-idle: the program did not keep running\n";
        return 1;
    }
    const long long ticksAccrued = after->ticks - before->ticks;
    // Finer than the ticks: at 100 ticks a second, 3 ms of work may add no tick but still shows
    // here.
    const long long runNs = after->runNs - before->runNs;
    const long long wakeUps = after->wakeUps - before->wakeUps;
    std::cout << "idle " << idleMs << " ms after " << settleMs << " ms: " << ticksAccrued << " ticks, "
              << runNs << " ns on a CPU, " << wakeUps << " wake-ups\n";
    if (!figuresPath.empty()) {
        std::ofstream file(figuresPath, std::ios::trunc);
        // One tab-separated line: the key, ticks, nanoseconds, wake-ups and the idle time they
        // were taken over.
        file << "idle\t" << ticksAccrued << '\t' << runNs << '\t' << wakeUps << '\t' << idleMs << '\n';
        if (!file) {
            std::cerr << "cannot write " << figuresPath << '\n';
            return 1;
        }
    }
    return 0;
}
