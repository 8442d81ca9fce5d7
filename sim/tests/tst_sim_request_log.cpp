// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "plain_sockets.h"
#include "sim_test_helpers.h"

#include <QSet>
#include <QTest>
#include <vector>

using namespace simtest;

// One stdout line per request, "ADDRESS:PORT METHOD TARGET": the client as the simulator saw it, then
// the target raw with --log-secrets, the pw value masked without it.
class TestSimRequestLog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs logLine() once for each row it adds.
    void logLine_data();
    void logLine();
    void linesInOrder();
    void clientOfEachRequest_data();
    // Covers the client address and port, which logLine() and linesInOrder() leave out of their
    // comparisons.
    void clientOfEachRequest();
};

void TestSimRequestLog::logLine_data() {
    QTest::addColumn<SimProcess::SecretLogging>("logging");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    // The line as requestLog() gives it, starting at the method, without the client's address and
    // port.
    QTest::addColumn<QString>("line");

    const auto raw = SimProcess::SecretLogging::Raw;
    const auto masked = SimProcess::SecretLogging::Masked;
    const QString get = QStringLiteral("GET");
    const QString pw = defaultPassword;

    // In raw mode the expected line is the method, a space and the target exactly as sent, closing
    // "&" included.
    QTest::newRow("raw state query") << raw << get << QStringLiteral("/current_state.xml?pw=%1&").arg(pw)
                                     << QStringLiteral("GET /current_state.xml?pw=%1&").arg(pw);
    QTest::newRow("raw command") << raw << get << QStringLiteral("/current_state.xml?pw=%1&Relay12=1").arg(pw)
                                 << QStringLiteral("GET /current_state.xml?pw=%1&Relay12=1").arg(pw);
    // A refused password is logged like a right one, so the log shows what the client really
    // typed.
    QTest::newRow("raw wrong password") << raw << get << QStringLiteral("/current_state.xml?pw=nope&")
                                        << QStringLiteral("GET /current_state.xml?pw=nope&");
    QTest::newRow("raw other path") << raw << get << QStringLiteral("/x/y?z=1")
                                    << QStringLiteral("GET /x/y?z=1");
    QTest::newRow("raw POST") << raw << QStringLiteral("POST")
                              << QStringLiteral("/current_state.xml?pw=%1&").arg(pw)
                              << QStringLiteral("POST /current_state.xml?pw=%1&").arg(pw);
    // Nothing is decoded for the log: "%26" and "+" stay as sent. No arg() is called on this row,
    // which would take "%26" for a place marker.
    QTest::newRow("raw encoded") << raw << get << QStringLiteral("/current_state.xml?pw=a%26b+c&")
                                 << QStringLiteral("GET /current_state.xml?pw=a%26b+c&");

    QTest::newRow("masked state query")
        << masked << get << QStringLiteral("/current_state.xml?pw=%1&").arg(pw)
        << QStringLiteral("GET /current_state.xml?pw=***&");
    // The mask ends at the "&" before a relay command, so the log still shows which relay was
    // switched.
    QTest::newRow("masked command") << masked << get
                                    << QStringLiteral("/current_state.xml?pw=%1&Relay12=1").arg(pw)
                                    << QStringLiteral("GET /current_state.xml?pw=***&Relay12=1");
    QTest::newRow("masked at the end")
        << masked << get << QStringLiteral("/current_state.xml?Relay1=0&pw=%1").arg(pw)
        << QStringLiteral("GET /current_state.xml?Relay1=0&pw=***");
    // A wrong guess is masked too, since it may be a near miss of the real password.
    QTest::newRow("masked wrong password") << masked << get << QStringLiteral("/current_state.xml?pw=guess&")
                                           << QStringLiteral("GET /current_state.xml?pw=***&");
    // Only the first "=" parts key from value. The value here is "a=b", and stopping at the second
    // "=" would leak "b".
    QTest::newRow("masked with equals")
        << masked << get << QStringLiteral("/current_state.xml?pw=a=b&Relay2=1")
        << QStringLiteral("GET /current_state.xml?pw=***&Relay2=1");
    // An empty value gets the same three stars, so the line does not tell that no password was
    // given.
    QTest::newRow("masked empty") << masked << get << QStringLiteral("/current_state.xml?pw=&Relay2=1")
                                  << QStringLiteral("GET /current_state.xml?pw=***&Relay2=1");
    // Each pw field is masked, not just the first one.
    QTest::newRow("masked twice") << masked << get << QStringLiteral("/current_state.xml?pw=one&pw=two")
                                  << QStringLiteral("GET /current_state.xml?pw=***&pw=***");
    // Masking goes by the key alone: a path other than the state document's gets it as well.
    QTest::newRow("masked on other path") << masked << get << QStringLiteral("/index.html?pw=%1").arg(pw)
                                          << QStringLiteral("GET /index.html?pw=***");
    // The key must be pw as a whole. A match on part of it would also hide "pwd" and "apw".
    QTest::newRow("similar key kept") << masked << get << QStringLiteral("/current_state.xml?pwd=x&apw=y")
                                      << QStringLiteral("GET /current_state.xml?pwd=x&apw=y");
    QTest::newRow("no query kept") << masked << get << QStringLiteral("/current_state.xml")
                                   << QStringLiteral("GET /current_state.xml");
    // The mask covers what the password check reads, which decodes the key as it decodes the value.
    QTest::newRow("masked behind an encoded key")
        << masked << get << QStringLiteral("/current_state.xml?%70w=%1&Relay1=1").arg(pw)
        << QStringLiteral("GET /current_state.xml?%70w=***&Relay1=1");
    // "%57" is a capital "W", and the key is compared with case, so this field is no password.
    QTest::newRow("key that decodes to pW kept")
        << masked << get << QStringLiteral("/current_state.xml?p%57=x&")
        << QStringLiteral("GET /current_state.xml?p%57=x&");
    QTest::newRow("masked behind a partly encoded key")
        << masked << get << QStringLiteral("/current_state.xml?p%77=%1&").arg(pw)
        << QStringLiteral("GET /current_state.xml?p%77=***&");
    // An encoded "&" belongs to the value and does not end it, so no part of "a%26b" may remain.
    QTest::newRow("masked encoded value") << masked << get << QStringLiteral("/current_state.xml?pw=a%26b&")
                                          << QStringLiteral("GET /current_state.xml?pw=***&");
    // Without "=" there is no value to hide, and no stars are put in.
    QTest::newRow("key without value kept")
        << masked << get << QStringLiteral("/current_state.xml?pw&Relay1=1")
        << QStringLiteral("GET /current_state.xml?pw&Relay1=1");
    // Sent as typed, a password holding "&" goes on in the fields after pw: they are masked with it, up
    // to the next field the simulator reads.
    QTest::newRow("ampersand in the password, state query")
        << masked << get << QStringLiteral("/current_state.xml?pw=ab&cd&")
        << QStringLiteral("GET /current_state.xml?pw=***&");
    QTest::newRow("ampersand in the password, command")
        << masked << get << QStringLiteral("/current_state.xml?pw=ab&cd&Relay3=1")
        << QStringLiteral("GET /current_state.xml?pw=***&Relay3=1");
    // After "pw=a" come the fields "b=c", an empty one and "d". None is a field the simulator
    // reads, so all go under one mask, which ends at Relay16.
    QTest::newRow("ampersands and equals in the password")
        << masked << get << QStringLiteral("/current_state.xml?pw=a&b=c&&d&Relay16=0")
        << QStringLiteral("GET /current_state.xml?pw=***&Relay16=0");
    // A second pw ends the first one's run and starts its own: "a&b" and "c&d" give two masks, not
    // one.
    QTest::newRow("ampersand in the password, then pw again")
        << masked << get << QStringLiteral("/current_state.xml?pw=a&b&pw=c&d")
        << QStringLiteral("GET /current_state.xml?pw=***&pw=***");
    // The run only goes forward from pw. The unknown field "x=y" is kept because it stands before
    // it, while "w" after it is masked.
    QTest::newRow("fields before pw kept")
        << masked << get << QStringLiteral("/current_state.xml?Relay1=1&x=y&pw=z&w")
        << QStringLiteral("GET /current_state.xml?Relay1=1&x=y&pw=***");
}

void TestSimRequestLog::logLine() {
    QFETCH(SimProcess::SecretLogging, logging);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(QString, line);

    // A new simulator for each row, so its log holds this row's request and nothing else.
    SimProcess sim({}, logging);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto client = clientFor(sim);
    const auto result = method == QLatin1String("POST") ? client.Post(target.toStdString().c_str())
                                                        : client.Get(target.toStdString());
    // Only that an answer came is checked, not its status, because some rows send a wrong password
    // or another path.
    QVERIFY(result);
    // Comparing whole lists also catches a request that is logged twice.
    QCOMPARE(sim.requestLog(1), QStringList{line});
}

void TestSimRequestLog::linesInOrder() {
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The empty command is a plain state query, whose target ends in "&".
    const QStringList commands{QString(), QStringLiteral("Relay1=1"), QStringLiteral("Relay16=0")};
    QStringList expected;
    for (const QString& command : commands) {
        auto client = clientFor(sim);
        QVERIFY(client.Get(stateQuery(defaultPassword, command.toStdString())));
        // Both values go into one arg() call, so a "%" in the first could not be taken for a
        // marker of the second. The password is expected unmasked, as this simulator is started
        // with the default logging.
        expected << QStringLiteral("GET /current_state.xml?pw=%1&%2").arg(defaultPassword, command);
    }
    QCOMPARE(sim.requestLog(3), expected);
    // Without this the three earlier lines would still be in the log and the last comparison would
    // fail.
    sim.clearRequestLog();
    auto client = clientFor(sim);
    QVERIFY(client.Get("/nothing"));
    QCOMPARE(sim.requestLog(1), QStringList{QStringLiteral("GET /nothing")});
}

void TestSimRequestLog::clientOfEachRequest_data() {
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("requestsPerConnection"); // kept alive between them

    QTest::newRow("one request") << 1 << 1;
    QTest::newRow("three connections") << 3 << 1;
    QTest::newRow("three requests on one connection") << 1 << 3;
    QTest::newRow("two connections open side by side, two requests each") << 2 << 2;
}

void TestSimRequestLog::clientOfEachRequest() {
    QFETCH(int, connections);
    QFETCH(int, requestsPerConnection);

    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // All connections are opened before the first request and kept here to the end, so that each
    // has a port of its own.
    std::vector<PlainConnection> clients;
    for (int c = 0; c < connections; ++c) {
        clients.emplace_back(sim.port(), 5s);
        QVERIFY2(clients.back().connected(), "cannot connect to the simulator");
        QVERIFY(clients.back().localPort() != 0);
    }
    // Requests alternate between the open connections, so that neighbouring lines have different clients.
    QStringList expectedLines;
    QStringList expectedRequests;
    for (int r = 0; r < requestsPerConnection; ++r) {
        for (int c = 0; c < connections; ++c) {
            // HTTP/1.1 keeps a connection open unless told otherwise, so only the last round asks
            // for it to be closed. With three requests, rounds 0 and 1 keep it and round 2 closes
            // it.
            const bool last = r + 1 == requestsPerConnection;
            // Two connections with two requests each send Relay1=0, Relay2=0, Relay1=1, Relay2=1,
            // so swapped lines would show.
            const std::string target =
                stateQuery(defaultPassword, "Relay" + std::to_string(c + 1) + "=" + std::to_string(r % 2));
            const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                        (last ? "Connection: close\r\n" : "") + "\r\n";
            PlainConnection& client = clients.at(static_cast<std::size_t>(c));
            QVERIFY(client.send(request));
            // The answer is read before the next request goes out, which fixes the order of the
            // log lines.
            const std::string answer = client.readAnswer();
            QVERIFY2(answer.starts_with("HTTP/1.1 200 "), answer.c_str());
            expectedRequests << QStringLiteral("GET ") + QString::fromStdString(target);
            expectedLines << QStringLiteral("127.0.0.1:%1 ").arg(client.localPort()) +
                                 expectedRequests.last();
        }
    }

    const QList<SimProcess::LoggedRequest> logged =
        sim.loggedRequests(static_cast<int>(expectedLines.size()));
    // Checked before the loop, which indexes both lists by the same i.
    QCOMPARE(logged.size(), expectedLines.size());
    QSet<quint16> ports;
    for (qsizetype i = 0; i < logged.size(); ++i) {
        QCOMPARE(logged.at(i).line, expectedLines.at(i));
        QCOMPARE(logged.at(i).clientAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(logged.at(i).request, expectedRequests.at(i));
        ports.insert(logged.at(i).clientPort);
    }
    // Counts distinct ports: two connections with two requests each give four lines but two ports.
    QCOMPARE(ports.size(), connections);
}

QTEST_GUILESS_MAIN(TestSimRequestLog)
#include "tst_sim_request_log.moc"
