// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "sim_test_helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace simtest;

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
    void hangingConnection();
    void hangEndsAfterHangTime();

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
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto client = clientFor(sim);
    QElapsedTimer timer;
    timer.start();
    const auto result = client.Get(target.toStdString());
    const qint64 elapsed = timer.elapsed();
    QVERIFY(result);
    QCOMPARE(result->status, status);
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

void TestSimFaults::hangingConnection() {
    SimProcess sim({QStringLiteral("--hang")});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto client = clientFor(sim, 1s);
    QElapsedTimer timer;
    timer.start();
    const auto result = client.Get(stateQuery(defaultPassword));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(!result, "the hanging simulator answered");
    QCOMPARE(result.error(), httplib::Error::Read);
    QVERIFY2(elapsed >= 950 && elapsed < 4000,
             qPrintable(QStringLiteral("gave up after %1 ms").arg(elapsed)));
}

void TestSimFaults::hangEndsAfterHangTime() {
    SimProcess sim({QStringLiteral("--hang"), QStringLiteral("--hang-ms"), QStringLiteral("300")});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto client = clientFor(sim, 10s);
    QElapsedTimer timer;
    timer.start();
    const auto result = client.Get(stateQuery(defaultPassword));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(!result, "the hanging simulator answered");
    QVERIFY2(elapsed >= 250 && elapsed < 3000, qPrintable(QStringLiteral("closed after %1 ms").arg(elapsed)));
}

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_sim_faults.moc"
