// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "child_process.h"
#include "loopback_client.h"
#include "plain_sockets.h"
#include "sim_test_helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <list>
#include <unistd.h>
#include <vector>

using namespace simtest;

namespace {

// The processor time a process has used so far, in user and kernel mode together.
std::optional<std::chrono::milliseconds> cpuTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // After the command name in parentheses: the state, then fields 4 to 13, then utime and stime.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr qsizetype utime = 11;
    if (fields.size() <= utime + 1) {
        return std::nullopt;
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const qint64 ticks = fields.at(utime).toLongLong() + fields.at(utime + 1).toLongLong();
    return std::chrono::milliseconds(ticks * 1000 / ticksPerSecond);
}

} // namespace

// The fault modes that tests of the panel provoke.
class TestSimFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fixedAnswer_data();
    void fixedAnswer();
    void delay_data();
    void delay();
    void closedConnection();
    void hangingConnection_data();
    void hangingConnection();
    void answeredBesideSlowClients_data();
    void answeredBesideSlowClients();
    void hangingOutOfDescriptors();
    void connectionEnds_data();
    void connectionEnds();

private:
    QTemporaryDir dir_;
};

void TestSimFaults::initTestCase() {
    QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
}

void TestSimFaults::fixedAnswer_data() {
    QTest::addColumn<QStringList>("arguments"); // "{body}" stands for the body file's path
    QTest::addColumn<QByteArray>("bodyFile");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("body"); // empty: any body that names the status

    const QString state = QString::fromStdString(stateQuery(defaultPassword, "Relay1=1"));
    const QString wrong = QStringLiteral("/current_state.xml?pw=wrong&");
    const QString html = QStringLiteral("text/html; charset=utf-8");
    const QString xml = QStringLiteral("text/xml; charset=utf-8");
    const QByteArray document = "<?xml version=\"1.0\"?><CurrentState><Relay1><Name>X</Name><State>1</State>"
                                "</Relay1></CurrentState>";
    const QByteArray binary("\xff\xfe\x00<x>\r\n", 8);
    const QString status = QStringLiteral("--status");
    const QString body = QStringLiteral("--body");

    QTest::newRow("status 500 on the state path")
        << QStringList{status, QStringLiteral("500")} << QByteArray() << state << 500 << html << QByteArray();
    QTest::newRow("status 401 despite the right password")
        << QStringList{status, QStringLiteral("401")} << QByteArray() << state << 401 << html << QByteArray();
    QTest::newRow("status 200 on a wrong password")
        << QStringList{status, QStringLiteral("200")} << QByteArray() << wrong << 200 << html << QByteArray();
    QTest::newRow("status 503 on any path") << QStringList{status, QStringLiteral("503")} << QByteArray()
                                            << QStringLiteral("/elsewhere") << 503 << html << QByteArray();
    QTest::newRow("body on the state path")
        << QStringList{body, QStringLiteral("{body}")} << document << state << 200 << xml << document;
    QTest::newRow("body on a wrong password")
        << QStringList{body, QStringLiteral("{body}")} << document << wrong << 200 << xml << document;
    QTest::newRow("body byte for byte")
        << QStringList{body, QStringLiteral("{body}"), QStringLiteral("--content-type"),
                       QStringLiteral("application/octet-stream")}
        << binary << state << 200 << QStringLiteral("application/octet-stream") << binary;
    QTest::newRow("body with status and type")
        << QStringList{status,
                       QStringLiteral("500"),
                       body,
                       QStringLiteral("{body}"),
                       QStringLiteral("--content-type"),
                       QStringLiteral("text/plain; charset=iso-8859-1")}
        << QByteArray("caf\xe9") << state << 500 << QStringLiteral("text/plain; charset=iso-8859-1")
        << QByteArray("caf\xe9");
}

void TestSimFaults::fixedAnswer() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, bodyFile);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, body);

    const QString path = dir_.filePath(
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bodyFile), bodyFile.size());
    }
    arguments.replaceInStrings(QStringLiteral("{body}"), path);

    SimProcess sim(arguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto client = clientFor(sim);
    for (int round = 0; round < 2; ++round) { // the same answer every time
        const auto result = client.Get(target.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, status);
        QCOMPARE(QString::fromStdString(result->get_header_value("Content-Type")), contentType);
        const QByteArray received = QByteArray::fromStdString(result->body);
        if (body.isEmpty()) {
            QVERIFY2(received.contains(QByteArray::number(status)), received.constData());
        } else {
            QCOMPARE(received, body);
        }
    }
    QCOMPARE(sim.requestLog(2).size(), 2);
}

void TestSimFaults::delay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");

    const QStringList delay{QStringLiteral("--delay-ms"), QStringLiteral("400")};
    QTest::newRow("state query") << delay << QString::fromStdString(stateQuery(defaultPassword)) << 200;
    QTest::newRow("wrong password") << delay << QStringLiteral("/current_state.xml?pw=x") << 401;
    QTest::newRow("with fixed status")
        << (delay + QStringList{QStringLiteral("--status"), QStringLiteral("500")})
        << QString::fromStdString(stateQuery(defaultPassword)) << 500;
}

void TestSimFaults::delay() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    QFETCH(int, status);

    SimProcess sim(arguments);
    const auto answer = startAndGet(sim, target.toStdString());
    QVERIFY2(answer, qPrintable(sim.errorString()));
    QVERIFY(answer->result);
    QCOMPARE(answer->result->status, status);
    const qint64 elapsed = answer->took.count();
    QVERIFY2(elapsed >= 390 && elapsed < 3000,
             qPrintable(QStringLiteral("answered after %1 ms").arg(elapsed)));
}

void TestSimFaults::closedConnection() {
    SimProcess sim({QStringLiteral("--close")});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // Every connection is refused the same way, not only the first.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto client = clientFor(sim);
        QElapsedTimer timer;
        timer.start();
        const auto result = client.Get(stateQuery(defaultPassword));
        QVERIFY2(!result, "the closing simulator answered");
        QVERIFY2(result.error() == httplib::Error::Read || result.error() == httplib::Error::Write,
                 httplib::to_string(result.error()).c_str());
        QVERIFY2(timer.elapsed() < 2000, "the connection was not closed at once");
    }
    QCOMPARE(sim.requestLog(0), QStringList{});
}

void TestSimFaults::hangingConnection_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::chrono::milliseconds>("readTimeout");
    QTest::addColumn<bool>("clientGivesUp"); // the client's read time-out ends the wait, not the simulator
    QTest::addColumn<qint64>("earliestMs");
    QTest::addColumn<qint64>("latestMs");

    const QString hang = QStringLiteral("--hang");
    QTest::newRow("until the client gives up")
        << QStringList{hang} << 1000ms << true << qint64{950} << qint64{4000};
    QTest::newRow("closed after the hang time")
        << QStringList{hang, QStringLiteral("--hang-ms"), QStringLiteral("300")} << 10000ms << false
        << qint64{250} << qint64{3000};
}

void TestSimFaults::hangingConnection() {
    QFETCH(QStringList, arguments);
    QFETCH(std::chrono::milliseconds, readTimeout);
    QFETCH(bool, clientGivesUp);
    QFETCH(qint64, earliestMs);
    QFETCH(qint64, latestMs);

    SimProcess sim(arguments);
    const auto answer = startAndGet(sim, stateQuery(defaultPassword), readTimeout);
    QVERIFY2(answer, qPrintable(sim.errorString()));
    QVERIFY2(!answer->result, "the hanging simulator answered");
    if (clientGivesUp) {
        QCOMPARE(answer->result.error(), httplib::Error::Read);
    }
    const qint64 elapsed = answer->took.count();
    const QString ended =
        clientGivesUp ? QStringLiteral("gave up after %1 ms") : QStringLiteral("closed after %1 ms");
    QVERIFY2(elapsed >= earliestMs && elapsed < latestMs, qPrintable(ended.arg(elapsed)));
}

// What the other connections do while a request is made.
enum class OtherClients {
    silent,    // connected and never a byte
    trickling, // sending a request head a byte at a time
};
Q_DECLARE_METATYPE(OtherClients)
Q_DECLARE_METATYPE(PlainConnection::End)

void TestSimFaults::answeredBesideSlowClients_data() {
    QTest::addColumn<OtherClients>("others");
    QTest::addColumn<int>("count");

    // More than cpp-httplib's own pool has workers on any machine (8 at the least, one fewer than the
    // processors above that).
    QTest::newRow("silent connections") << OtherClients::silent << 40;
    QTest::newRow("trickling clients") << OtherClients::trickling << 40;
}

// However many clients connect and say nothing, or say it slowly, a request beside them is answered
// within the time the panel waits for one.
void TestSimFaults::answeredBesideSlowClients() {
    QFETCH(OtherClients, others);
    QFETCH(int, count);
    constexpr auto panelLimit = 4500ms;

    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    std::vector<PlainConnection> connections;
    std::list<TricklingClient> trickling;
    for (int i = 0; i < count; ++i) {
        PlainConnection connection(sim.port(), 5s);
        QVERIFY(connection.connected());
        if (others == OtherClients::trickling) {
            trickling.emplace_back(std::move(connection), endlessHead(stateQuery(defaultPassword)), 100ms);
        } else {
            connections.push_back(std::move(connection));
        }
    }
    if (others == OtherClients::trickling) {
        QVERIFY(QTest::qWaitFor([&] { return trickling.back().sent() >= 3; }, 5000));
    }

    auto client = clientFor(sim, panelLimit);
    QElapsedTimer clock;
    clock.start();
    const auto result = client.Get(stateQuery(defaultPassword));
    QVERIFY2(result, qPrintable(QStringLiteral("no answer after %1 ms: %2")
                                    .arg(clock.elapsed())
                                    .arg(QString::fromStdString(httplib::to_string(result.error())))));
    QCOMPARE(result->status, 200);
}

// With more connections waiting than descriptors left, --hang waits a little before it tries again
// and says so once, instead of trying at once, over and over, with a line each time; and it takes the
// waiting connections as the held ones close.
void TestSimFaults::hangingOutOfDescriptors() {
    constexpr int descriptors = 32;
    constexpr int connections = 40;
    support::ChildProcess sim;
    QVERIFY2(sim.start(QStringLiteral("prlimit"),
                       {QStringLiteral("--nofile=%1").arg(descriptors), SimProcess::program(),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--hang"),
                        QStringLiteral("--hang-ms"), QStringLiteral("2500")}),
             qPrintable(sim.errorString()));
    const QRegularExpression listening(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"));
    quint16 port = 0;
    QVERIFY(sim.waitForLine(
        [&](const QString& line) {
            const auto match = listening.match(line);
            port = match.hasMatch() ? match.captured(1).toUShort() : 0;
            return port != 0;
        },
        QDeadlineTimer(10s)));

    std::vector<sim::UniqueFd> clients;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(support::connectToLoopback(port, support::ConnectOptions{10s, 0}));
        QVERIFY(clients.back().valid());
    }
    const QByteArray outOf = "relay-module-sim: accept: Too many open files\n";
    QVERIFY2(QTest::qWaitFor([&] { return sim.errorOutput().contains(outOf); }, 5000),
             sim.errorOutput().constData());

    // A second of the simulator's life while it cannot take the waiting connections.
    const auto before = cpuTime(sim.pid());
    QTest::qWait(1000);
    const auto after = cpuTime(sim.pid());
    QVERIFY(before && after);
    QVERIFY2(*after - *before < 100ms,
             qPrintable(QStringLiteral("%1 ms of processor time").arg((*after - *before).count())));
    QCOMPARE(sim.errorOutput(), outOf);

    // Every connection is taken and held in the end, and closed when its time is over.
    for (const sim::UniqueFd& client : clients) {
        std::array<char, 16> buffer{};
        QCOMPARE(::recv(client.get(), buffer.data(), buffer.size(), 0), ssize_t{0});
    }
}

void TestSimFaults::connectionEnds_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("staggerMs"); // between one connection and the next
    QTest::addColumn<bool>("heldBack"); // the simulator is stopped until every request is in
    QTest::addColumn<PlainConnection::End>("end");
    QTest::addColumn<qint64>("earliestMs"); // each connection's end, from its own start
    QTest::addColumn<qint64>("latestMs");

    const auto reset = PlainConnection::End::Reset;
    const QStringList close{QStringLiteral("--close")};
    const QStringList hang{QStringLiteral("--hang"), QStringLiteral("--hang-ms"), QStringLiteral("800")};
    // Closed with the request unread, a connection ends with a reset, not with an empty answer.
    QTest::newRow("--close resets a connection unread")
        << close << 1 << 0 << true << reset << qint64{0} << qint64{2000};
    QTest::newRow("--close resets each connection unread")
        << close << 3 << 0 << true << reset << qint64{0} << qint64{2000};
    // The first ends before the second has been held its time, which it would not if all waited for the last.
    QTest::newRow("--hang closes each at its own time")
        << hang << 2 << 600 << false << reset << qint64{750} << qint64{1350};
}

void TestSimFaults::connectionEnds() {
    QFETCH(QStringList, arguments);
    QFETCH(int, connections);
    QFETCH(int, staggerMs);
    QFETCH(bool, heldBack);
    QFETCH(PlainConnection::End, end);
    QFETCH(qint64, earliestMs);
    QFETCH(qint64, latestMs);

    SimProcess sim(arguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const auto pid = static_cast<pid_t>(sim.processId());
    // Stopped, the simulator accepts nothing until the requests are in: its close then finds them unread.
    if (heldBack) {
        QCOMPARE(::kill(pid, SIGSTOP), 0);
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<PlainConnection> clients;
    std::vector<qint64> startedMs;
    for (int i = 0; i < connections; ++i) {
        if (i > 0) {
            QTest::qWait(staggerMs);
        }
        startedMs.push_back(clock.elapsed());
        PlainConnection& client = clients.emplace_back(sim.port(), 5s);
        QVERIFY(client.connected());
        QVERIFY(client.send("GET " + stateQuery(defaultPassword) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    if (heldBack) {
        QCOMPARE(::kill(pid, SIGCONT), 0);
    }
    // In the order they came, which is the order they end in.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        QCOMPARE(clients.at(i).waitForEnd(), end);
        const qint64 ended = clock.elapsed() - startedMs.at(i);
        QVERIFY2(ended >= earliestMs && ended < latestMs,
                 qPrintable(QStringLiteral("connection %1 ended after %2 ms").arg(i + 1).arg(ended)));
    }
}

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_sim_faults.moc"
