// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// ChildProcess's waits where the kernel gives no pidfd (too old, or a sandbox's seccomp filter): this
// test makes pidfd_open fail for its own process, so that every wait, stop and runToEnd below has to
// find the end some other way, still within its deadline.
#include "child_process.h"

#include <QElapsedTimer>
#include <QTest>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// From here on, pidfd_open fails with ENOSYS in this process and the children it starts.
bool refusePidfds() {
    std::array<sock_filter, 4> filter{{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    }};
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

std::optional<support::ChildProcess> started(const std::string& script, std::string* error) {
    support::SpawnOptions options;
    options.output = support::Stream::pipe;
    options.diesWithParent = true;
    return support::ChildProcess::start({"sh", "-c", script}, options, error);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<int>)

class ChildProcessWithoutPidfdTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wait_data();
    void wait();
    void stopLeavesTheGraceTime();
    void runToEndSeesTheToolFinish();
};

void ChildProcessWithoutPidfdTest::initTestCase() {
    QVERIFY2(refusePidfds(), qPrintable(QString::fromLocal8Bit(std::strerror(errno))));
    errno = 0;
    QCOMPARE(::syscall(SYS_pidfd_open, ::getpid(), 0), -1L);
    QCOMPARE(errno, ENOSYS);
}

void ChildProcessWithoutPidfdTest::wait_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<std::optional<int>>("exitCode"); // nullopt: still running when the limit is up
    // How long the wait may last: until the end, or the limit, not much past either.
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    QTest::newRow("ends within the limit")
        << QStringLiteral("sleep 0.3; exit 4") << 5000 << std::optional<int>(4) << 250 << 1500;
    QTest::newRow("outlives the limit")
        << QStringLiteral("exec sleep 10") << 300 << std::optional<int>() << 300 << 1300;
}

void ChildProcessWithoutPidfdTest::wait() {
    QFETCH(QString, script);
    QFETCH(int, limitMs);
    QFETCH(std::optional<int>, exitCode);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    std::string error;
    auto child = started(script.toStdString(), &error);
    QVERIFY2(child, error.c_str());
    QElapsedTimer timer;
    timer.start();
    const std::optional<int> waited = child->wait(std::chrono::milliseconds(limitMs));
    const qint64 tookMs = timer.elapsed();

    QCOMPARE(waited, exitCode);
    QCOMPARE(child->running(), !exitCode.has_value());
    QVERIFY2(tookMs >= atLeastMs && tookMs <= atMostMs,
             qPrintable(QStringLiteral("returned after %1 ms").arg(tookMs)));
}

void ChildProcessWithoutPidfdTest::stopLeavesTheGraceTime() {
    // It answers SIGTERM by exiting with 7 a little later; SIGKILL at once would leave no exit code.
    std::string error;
    auto child = started("trap 'sleep 0.2; exit 7' TERM; echo ready; while :; do sleep 0.05; done", &error);
    QVERIFY2(child, error.c_str());
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           support::readSome(child->output().get(), output, deadline)) {
    }
    QCOMPARE(output, std::string("ready\n"));

    child->stop(5s);
    QVERIFY(!child->running());
    QCOMPARE(child->exitCode(), std::optional<int>(7));
}

void ChildProcessWithoutPidfdTest::runToEndSeesTheToolFinish() {
    // Its output ends before the process does: the end itself has to be waited for.
    const support::Finished finished =
        support::runToEnd({"sh", "-c", "echo done; exec >&- 2>&-; sleep 0.3; exit 5"}, 5s);
    QVERIFY2(finished.startError.empty(), finished.startError.c_str());
    QVERIFY(finished.ended);
    QCOMPARE(finished.exitCode, std::optional<int>(5));
    QCOMPARE(finished.output, std::string("done\n"));
}

QTEST_GUILESS_MAIN(ChildProcessWithoutPidfdTest)
#include "tst_child_process.moc"
