// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// What the tests and benchmarks rely on ChildProcess for: a stop that ends everything the child
// started, waits that give up at their deadline, output taken in whole lines, and a clear report when
// a program cannot be started.
#include "child_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <optional>

using namespace std::chrono_literals;
using support::ChildProcess;

namespace {

// The script stays one list element after -c, so its spaces, quotes and semicolons need no
// escaping here.
QStringList shell(const QString& script) {
    return {QStringLiteral("-c"), script};
}

// "STATE PGRP" of a process, from /proc; empty once it has gone. Under Wine the children are Linux
// processes too, and Linux's root is drive Z:.
struct ProcessState {
    QByteArray state;
    qint64 group = 0;
};
// The result is a snapshot: nullopt means that the stat file could not be opened, which is how a
// process that has been reaped shows itself.
std::optional<ProcessState> processState(qint64 pid) {
#ifdef _WIN32
    QFile stat(QStringLiteral("Z:/proc/%1/stat").arg(pid));
#else
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
#endif
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = stat.readAll();
    // The program name in parentheses may itself hold spaces or ')', so the split starts two
    // characters past the last ')'. From "123 (a b) S 1 123 ..." it leaves "S 1 123 ...", where
    // field 0 is the state and field 2 the process group.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // value() yields an empty array for a field that is not there, where indexing would assert.
    return ProcessState{fields.value(0), fields.value(2).toLongLong()};
}

// Gone, or a zombie that no longer runs.
bool ended(qint64 pid) {
    const auto state = processState(pid);
    // A killed process keeps its /proc entry until its parent, or whoever adopted it, reaps it.
    // Asking only whether the entry is gone would make the result depend on how soon that happens.
    return !state || state->state == "Z" || state->state == "X";
}

} // namespace

// addColumn and QFETCH accept only types declared to Qt's meta-type system. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<int>)

class ChildProcessTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: it calls the one ending in _data first, then the other once
    // for each row added. Renaming one without the other breaks the pair.
    void stopEndsTheWholeGroup_data();
    void stopEndsTheWholeGroup();
    void waitGivesUpAtItsDeadline_data();
    void waitGivesUpAtItsDeadline();
    void outputArrivesInWholeLines_data();
    void outputArrivesInWholeLines();
    void runToEnd_data();
    void runToEnd();
    void programThatCannotStartIsReported_data();
    void programThatCannotStartIsReported();
};

void ChildProcessTest::stopEndsTheWholeGroup_data() {
    QTest::addColumn<QString>("script"); // prints the PIDs it started, then "ready"
    // Empty when a signal ends the child, since it then has no exit code of its own.
    QTest::addColumn<std::optional<int>>("exitCode");
    QTest::addColumn<bool>("killed"); // TERM is not enough: the stop has to wait out its grace
    // "$!" is the PID of the job just put in the background. Thirty seconds is far longer than the
    // 500 ms grace, so a sleeper found gone right after the stop did not simply run out.
    const QString twoSleepers = QStringLiteral("sleep 30 & echo $!; sleep 30 & echo $!; ");

    QTest::newRow("all of it ends on TERM")
        << twoSleepers + QStringLiteral("echo ready; wait") << std::optional<int>() << false;
    // A shell runs its trap only once the foreground command returns, hence a loop of short sleeps
    // rather than one long one. The trap's own 200 ms fit into the 500 ms grace, so exit code 7
    // has to come through.
    QTest::newRow("the child ends on TERM in its own time")
        << twoSleepers +
               QStringLiteral("trap 'sleep 0.2; exit 7' TERM; echo ready; while :; do sleep 0.05; done")
        << std::optional<int>(7) << false;
    // The grandchild says it is ready itself, once it ignores TERM: said by the child, "ready" could
    // come before the grandchild has got that far, and a TERM then would end it at once.
    QTest::newRow("a grandchild ignores TERM")
        << QStringLiteral("sh -c 'trap \"\" TERM; echo $$; echo ready; exec sleep 30' & wait")
        << std::optional<int>() << true;
    // An ignored signal stays ignored in the programs a shell starts, so the sleeper withstands
    // TERM as well as the child, and both last until the grace is over.
    QTest::newRow("the child ignores TERM")
        << QStringLiteral("trap '' TERM; sleep 30 & echo $!; echo ready; while :; do sleep 0.05; done")
        << std::optional<int>() << true;
}

void ChildProcessTest::stopEndsTheWholeGroup() {
    QFETCH(QString, script);
    QFETCH(std::optional<int>, exitCode);
    QFETCH(bool, killed);

    ChildProcess child;
    QVERIFY2(child.start(QStringLiteral("sh"), shell(script)), qPrintable(child.errorString()));
    const qint64 pid = child.pid();
    QList<qint64> started;
    QVERIFY(child.waitForLine(
        [&started](const QString& line) {
            // The predicate doubles as the collector: it sees each line on the way to "ready" and
            // keeps it as a PID. "ready" itself converts to 0 and is the last entry, which
            // removeLast() takes off again.
            started << line.toLongLong();
            return line == QStringLiteral("ready");
        },
        QDeadlineTimer(5s)));
    started.removeLast();
    started << pid;
    // This has to be checked before the stop, while all of them still have a /proc entry. A group
    // equal to the child's PID means that the child leads it and that what it started has stayed
    // in it.
    for (const qint64 member : started) {
        const auto state = processState(member);
        QVERIFY2(state && state->group == pid, "the child's process group is not its own");
    }

    // Longer than the 200 ms the TERM trap takes, so that the time taken tells an end on TERM from
    // one that needed the kill.
    constexpr int graceMs = 500;
    QElapsedTimer timer;
    timer.start();
    child.stop(std::chrono::milliseconds(graceMs));
    const qint64 tookMs = timer.elapsed();

    for (const qint64 member : started) {
        QVERIFY2(ended(member), qPrintable(QStringLiteral("%1 outlived the stop").arg(member)));
    }
    QVERIFY(!child.isRunning());
    QCOMPARE(child.pid(), qint64(0));
    QCOMPARE(child.exitCode(), exitCode);
    // A row with killed set must take at least 500 ms, which shows that the grace was granted in
    // full; the others must take less, which shows that the stop returns as soon as the group has
    // ended.
    QVERIFY2(killed ? tookMs >= graceMs : tookMs < graceMs,
             qPrintable(QStringLiteral("stopped after %1 ms").arg(tookMs)));
    // An upper bound for the killed rows too: 3500 ms leaves room for a slow machine but not for
    // waiting until the 30 s sleepers end.
    QVERIFY2(tookMs < graceMs + 3000, qPrintable(QStringLiteral("stopped after %1 ms").arg(tookMs)));
}

void ChildProcessTest::waitGivesUpAtItsDeadline_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("forLine"); // waitForLine, otherwise waitForFinished
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("succeeds");
    // How long the wait may last: until the end or the line, or the limit, not much past either.
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    // The child's sleep may begin before the test's timer does, so the lower bound is 250 ms
    // rather than 300. The upper bound of 2000 ms lies well below the 5000 ms limit, so a wait
    // that sleeps through to its limit fails.
    QTest::newRow("ends within the limit")
        << QStringLiteral("sleep 0.3; exit 4") << false << 5000 << true << 250 << 2000;
    QTest::newRow("outlives the limit")
        << QStringLiteral("exec sleep 10") << false << 300 << false << 300 << 1500;
    QTest::newRow("prints the line within the limit")
        << QStringLiteral("sleep 0.3; echo wanted; exec sleep 10") << true << 5000 << true << 250 << 2000;
    // A line arrives about every 50 ms, well inside the 300 ms limit. A wait that began its limit
    // afresh with each line would never return.
    QTest::newRow("prints other lines until past the limit")
        << QStringLiteral("while :; do echo other; sleep 0.05; done") << true << 300 << false << 300 << 1500;
    QTest::newRow("prints nothing until past the limit")
        << QStringLiteral("exec sleep 10") << true << 300 << false << 300 << 1500;
    // Fails by the child's end and not by the limit: false has to come after some 300 ms, long
    // before the 5000 ms are over.
    QTest::newRow("ends without the line")
        << QStringLiteral("echo other; sleep 0.3") << true << 5000 << false << 250 << 2000;
}

void ChildProcessTest::waitGivesUpAtItsDeadline() {
    QFETCH(QString, script);
    QFETCH(bool, forLine);
    QFETCH(int, limitMs);
    QFETCH(bool, succeeds);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    ChildProcess child;
    QVERIFY2(child.start(QStringLiteral("sh"), shell(script)), qPrintable(child.errorString()));
    QElapsedTimer timer;
    timer.start();
    // Made after the timer has started, so that a wait lasting to the deadline measures no less
    // than limitMs. In the other order it could fall just short of atLeastMs.
    const QDeadlineTimer deadline(limitMs);
    const bool done =
        forLine ? child.waitForLine([](const QString& line) { return line == QStringLiteral("wanted"); },
                                    deadline)
                : child.waitForFinished(deadline);
    const qint64 tookMs = timer.elapsed();

    QCOMPARE(done, succeeds);
    QVERIFY2(tookMs >= atLeastMs && tookMs <= atMostMs,
             qPrintable(QStringLiteral("returned after %1 ms").arg(tookMs)));
    // A wait for a line says nothing about the end: after "wanted" the child still sleeps, while
    // after "ends without the line" it is gone.
    if (!forLine) {
        QCOMPARE(child.isRunning(), !succeeds);
        // The 4 belongs to "ends within the limit", the one row where waitForFinished succeeds;
        // another such row needs the same exit code or a column for it.
        QCOMPARE(child.exitCode(), succeeds ? std::optional<int>(4) : std::optional<int>());
    }
}

void ChildProcessTest::outputArrivesInWholeLines_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("rest"); // a last line without its '\n'

    // The pauses make it likely that the pieces arrive in separate reads, with a line end in the
    // middle of one: "first ", "line\nsecond", " line\n".
    QTest::newRow("a line written in pieces")
        << QStringLiteral("printf 'first '; sleep 0.2; printf 'line\\nsecond'; sleep 0.2; printf ' line\\n'")
        << QStringList{QStringLiteral("first line"), QStringLiteral("second line")} << QByteArray();
    // Octal 303 and 274 are the two UTF-8 bytes of "ü". Decoding each piece as it arrives would
    // turn both into replacement characters.
    QTest::newRow("a character split between writes")
        << QStringLiteral("printf 'K\\303'; sleep 0.2; printf '\\274che\\n'")
        << QStringList{QStringLiteral(u"Küche")} << QByteArray();
    // The two line ends in a row make an empty line, which has to be kept, while "c" has no line
    // end and must not be reported as a line.
    QTest::newRow("lines in one write, the last unended")
        << QStringLiteral("printf 'a\\nb\\n\\nc'")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()} << QByteArray("c");
    QTest::newRow("standard error kept apart")
        << QStringLiteral("echo out; echo err >&2") << QStringList{QStringLiteral("out")} << QByteArray();
}

void ChildProcessTest::outputArrivesInWholeLines() {
    QFETCH(QString, script);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, rest);

    ChildProcess child;
    QVERIFY2(child.start(QStringLiteral("sh"), shell(script)), qPrintable(child.errorString()));
    // Whatever a take finds, it is whole lines only, until the end.
    QStringList taken;
    const QDeadlineTimer deadline(5s);
    while (child.isRunning() && !deadline.hasExpired()) {
        taken << child.takeLines();
        child.waitForOutput(deadline);
    }
    // The child can write and end after the last take in the loop, so one more is needed once it
    // no longer runs.
    taken << child.takeLines();
    QCOMPARE(taken, lines);
    // Comes after the lines have been taken, so only an unended last line can be left; asked
    // earlier, it would hold whole lines too.
    QCOMPARE(child.takeOutput(), rest);
    QCOMPARE(child.exitCode(), std::optional<int>(0));
    // The expected text is derived from the script: a row that redirects to standard error must
    // write exactly "err\n" there.
    QCOMPARE(child.errorOutput(),
             script.contains(QStringLiteral(">&2")) ? QByteArray("err\n") : QByteArray());
}

void ChildProcessTest::runToEnd_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<std::optional<int>>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    QTest::newRow("both streams and an exit code")
        << QStringLiteral("echo out; echo err >&2; exit 3") << true << std::optional<int>(3)
        << QByteArray("out\n") << QByteArray("err\n");
    // Its output ends before the process does: the end itself has to be waited for.
    QTest::newRow("streams closed before the end")
        << QStringLiteral("echo done; exec >&- 2>&-; sleep 0.3; exit 5") << true << std::optional<int>(5)
        << QByteArray("done\n") << QByteArray();
    // The shell is replaced by a sleep far longer than the 2 s limit. What was written before the
    // stop must still be returned, with no exit code.
    QTest::newRow("stopped at the limit") << QStringLiteral("echo begun; exec sleep 30") << false
                                          << std::optional<int>() << QByteArray("begun\n") << QByteArray();
}

void ChildProcessTest::runToEnd() {
    QFETCH(QString, script);
    // QFETCH names the variable after its column, so within this test it hides the helper function
    // ended().
    QFETCH(bool, ended);
    QFETCH(std::optional<int>, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    const support::Finished finished = support::runToEnd(QStringLiteral("sh"), shell(script), 2s);
    // Checked first, so that a shell that cannot be started is reported with its reason and not as
    // a mismatch in the results.
    QVERIFY2(finished.startError.isEmpty(), qPrintable(finished.startError));
    QCOMPARE(finished.ended, ended);
    QCOMPARE(finished.exitCode, exitCode);
    QCOMPARE(finished.output, output);
    QCOMPARE(finished.errors, errors);
}

void ChildProcessTest::programThatCannotStartIsReported_data() {
    QTest::addColumn<QString>("program"); // in a directory of the test's own; "%1" stands for it
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("executable");

    QTest::newRow("missing") << QStringLiteral("%1/missing") << QByteArray() << false;
    QTest::newRow("not in PATH") << QStringLiteral("quorvane-no-such-program") << QByteArray() << false;
    QTest::newRow("not executable") << QStringLiteral("%1/script") << QByteArray("#!/bin/sh\nexit 0\n")
                                    << false;
    QTest::newRow("a directory") << QStringLiteral("%1") << QByteArray() << false;
    // The file exists and may be executed, but the interpreter on its first line does not exist.
    // The error must still name the script, the program that was asked for.
    QTest::newRow("no such interpreter")
        << QStringLiteral("%1/script") << QByteArray("#!/nonexistent/sh\nexit 0\n") << true;
}

void ChildProcessTest::programThatCannotStartIsReported() {
    QFETCH(QString, program);
    QFETCH(QByteArray, contents);
    QFETCH(bool, executable);

    const QTemporaryDir directory;
    QVERIFY(directory.isValid());
    program.replace(QStringLiteral("%1"), directory.path());
    // Empty contents mean that nothing is created: "missing" has to stay missing, and for "a
    // directory" the path is the directory itself.
    if (!contents.isEmpty()) {
        // The block closes the file before the start. Linux refuses to execute a file that is open
        // for writing, so the start would fail for a reason other than the row's.
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        // Set explicitly so that the umask plays no part: mode 0600 or 0700. With no execute bit
        // at all, even root cannot run the file.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    (executable ? QFileDevice::ExeOwner : QFileDevice::Permissions())));
    }

    ChildProcess child;
    QVERIFY(!child.start(program, {}));
    QVERIFY2(child.errorString().contains(program), qPrintable(child.errorString()));
    QVERIFY(!child.isRunning());
    QCOMPARE(child.pid(), qint64(0));
    QCOMPARE(child.exitCode(), std::optional<int>());

    // The same failure through the one-call form, where the reason comes back in startError and
    // ended stays false.
    const support::Finished finished = support::runToEnd(program, {}, 5s);
    QVERIFY(!finished.ended);
    QVERIFY2(finished.startError.contains(program), qPrintable(finished.startError));
    QCOMPARE(finished.exitCode, std::optional<int>());
}

QTEST_GUILESS_MAIN(ChildProcessTest)
#include "tst_child_process.moc"
