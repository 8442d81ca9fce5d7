// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/relay_count.h"
#include "sim_test_helpers.h"

#include <QTest>
#include <functional>
#include <thread>
#include <vector>

using namespace simtest;

// Switching commands, the password check, paths and methods.
class TestSimCommands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs switching_data() first and then switching() once for each row it adds; the
    // other "_data" slots pair up in the same way. The pairing goes by name alone, so both slots
    // have to be renamed together.
    void switching_data();
    void switching();
    void commandsPersist();
    void password_data();
    void password();
    void otherPaths_data();
    void otherPaths();
    void otherMethods_data();
    void otherMethods();
    void concurrentCommands();
};

void TestSimCommands::switching_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    // The relays expected to be on, in ascending order whatever order the command names them in:
    // the row "several" sends 1, 16, 10 and expects 1, 10, 16.
    QTest::addColumn<QList<int>>("on");

    const QStringList none;
    // Starts the simulator with relay 5 already on, for rows where a fresh simulator, with every
    // relay off, could not show the difference.
    const QStringList fiveOn{QStringLiteral("--state"), QStringLiteral("5=1")};
    QTest::newRow("state query") << none << QString() << QList<int>{};
    QTest::newRow("relay 5 on") << none << QStringLiteral("Relay5=1") << QList<int>{5};
    QTest::newRow("relay 5 off") << fiveOn << QStringLiteral("Relay5=0") << QList<int>{};
    QTest::newRow("relay 5 on again") << fiveOn << QStringLiteral("Relay5=1") << QList<int>{5};
    QTest::newRow("relay 12 on") << none << QStringLiteral("Relay12=1") << QList<int>{12};
    QTest::newRow("several") << none << QStringLiteral("Relay1=1&Relay16=1&Relay10=1")
                             << QList<int>{1, 10, 16};
    QTest::newRow("on then off") << none << QStringLiteral("Relay5=1&Relay5=0") << QList<int>{};
    // Every field counts, in order, also one that repeats an earlier one letter for letter.
    QTest::newRow("on, off, on again")
        << none << QStringLiteral("Relay5=1&Relay5=0&Relay5=1") << QList<int>{5};
    QTest::newRow("mixed with other keys") << none << QStringLiteral("Foo=1&Relay2=1&x") << QList<int>{2};
    // Relay 5 starts on here: if "2" were taken as off, the list would come back empty instead of
    // holding 5.
    QTest::newRow("grayed value ignored") << fiveOn << QStringLiteral("Relay5=2") << QList<int>{5};
    // Here relay 5 starts off, so a word taken as on would show up as an unexpected 5.
    QTest::newRow("word value ignored") << none << QStringLiteral("Relay5=on") << QList<int>{};
    QTest::newRow("empty value ignored") << fiveOn << QStringLiteral("Relay5=") << QList<int>{5};
    // A field splits at its first "=": the value is "0=1", no state.
    QTest::newRow("value holding = ignored") << none << QStringLiteral("Relay5=0=1") << QList<int>{};
    // The first "=" ends the key, which leaves the value "=1". That is neither "0" nor "1", so the
    // field is dropped.
    QTest::newRow("value starting with = ignored") << none << QStringLiteral("Relay5==1") << QList<int>{};
    // Relays run from 1 to 16; this row and the next try the numbers just outside that range.
    QTest::newRow("relay 0 ignored") << none << QStringLiteral("Relay0=1") << QList<int>{};
    QTest::newRow("relay 17 ignored") << none << QStringLiteral("Relay17=1") << QList<int>{};
    // Read as a number, "05" would be relay 5. The key has to match the relay's name exactly, so
    // nothing switches.
    QTest::newRow("leading zero ignored") << none << QStringLiteral("Relay05=1") << QList<int>{};
    QTest::newRow("lower case key ignored") << none << QStringLiteral("relay5=1") << QList<int>{};
    // An ignored field does not spoil the rest of the command: relay 3 stays off for its value 9,
    // relay 4 still goes on.
    QTest::newRow("bad one beside good one") << none << QStringLiteral("Relay3=9&Relay4=1") << QList<int>{4};
}

void TestSimCommands::switching() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QList<int>, on);

    // Every row gets a simulator of its own, so no relay state carries over from the row before.
    SimProcess sim(arguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QString error;
    // The answer to the command already shows it carried out ...
    const auto answered = fetchRelays(sim, defaultPassword, error, command.toStdString());
    QVERIFY2(answered, qPrintable(error));
    QCOMPARE(relaysOn(*answered), on);
    // ... and so does the next plain state query.
    const auto next = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(next, qPrintable(error));
    QCOMPARE(relaysOn(*next), on);
}

void TestSimCommands::commandsPersist() {
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QString error;
    // Unlike the row "several", each command is a request of its own, so the states must outlast
    // the request that set them. The relays on go from {5} to {5, 12} to {12} to {1, 12}.
    for (const char* command : {"Relay5=1", "Relay12=1", "Relay5=0", "Relay1=1"}) {
        QVERIFY2(fetchRelays(sim, defaultPassword, error, command), qPrintable(error));
    }
    const auto relays = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(relays, qPrintable(error));
    // The parentheses around the list are needed: the preprocessor does not see braces as
    // grouping, and the comma in {1, 12} would split the macro's arguments.
    QCOMPARE(relaysOn(*relays), (QList<int>{1, 12}));
}

void TestSimCommands::password_data() {
    QTest::addColumn<QStringList>("arguments");
    // The path and query are written out in full, since many rows need a password field that is
    // misspelt, misplaced, encoded or left out.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");

    // The password must stay the second argument in every row that passes arguments: password()
    // takes it from arguments.at(1) to ask for the states after a refusal.
    const QStringList secret{QStringLiteral("--password"), QStringLiteral("s3cret")};
    QTest::newRow("build default") << QStringList{}
                                   << QStringLiteral("/current_state.xml?pw=%1&").arg(defaultPassword) << 200;
    QTest::newRow("given password") << secret << QStringLiteral("/current_state.xml?pw=s3cret&") << 200;
    // The password may follow the command, so the whole query has to be read before the request is
    // refused or carried out.
    QTest::newRow("password last") << secret << QStringLiteral("/current_state.xml?Relay3=1&pw=s3cret")
                                   << 200;
    // Keys are decoded as values are, so the log masks this one too.
    QTest::newRow("key percent-encoded")
        << secret << QStringLiteral("/current_state.xml?%70w=s3cret&") << 200;
    QTest::newRow("default no longer valid")
        << secret << QStringLiteral("/current_state.xml?pw=%1&").arg(defaultPassword) << 401;
    // Most refused rows also ask for relay 3 to go on. Without that, the check in password() that
    // nothing was switched would have nothing to catch.
    QTest::newRow("wrong") << secret << QStringLiteral("/current_state.xml?pw=wrong&Relay3=1") << 401;
    QTest::newRow("case differs") << secret << QStringLiteral("/current_state.xml?pw=S3CRET&Relay3=1") << 401;
    QTest::newRow("prefix only") << secret << QStringLiteral("/current_state.xml?pw=s3c&Relay3=1") << 401;
    QTest::newRow("empty") << secret << QStringLiteral("/current_state.xml?pw=&Relay3=1") << 401;
    QTest::newRow("missing") << secret << QStringLiteral("/current_state.xml?Relay3=1") << 401;
    QTest::newRow("no query") << secret << QStringLiteral("/current_state.xml") << 401;
    QTest::newRow("other key") << secret << QStringLiteral("/current_state.xml?pwd=s3cret&Relay3=1") << 401;
    // Only the first "=" separates key and value: "pw=a=b" gives the key "pw" and the value "a=b".
    QTest::newRow("equals inside") << QStringList{QStringLiteral("--password"), QStringLiteral("a=b")}
                                   << QStringLiteral("/current_state.xml?pw=a=b&Relay3=1") << 200;
    QTest::newRow("percent-encoded blank")
        << QStringList{QStringLiteral("--password"), QStringLiteral("two words")}
        << QStringLiteral("/current_state.xml?pw=two%20words&") << 200;
    // A "+" in the query stands for a blank, just as "%20" does in the row before.
    QTest::newRow("plus as blank") << QStringList{QStringLiteral("--password"), QStringLiteral("two words")}
                                   << QStringLiteral("/current_state.xml?pw=two+words&") << 200;
    // The "%" is followed by "&" and not by two hex digits, so it is no escape and stays part of
    // the password.
    QTest::newRow("stray percent kept") << QStringList{QStringLiteral("--password"), QStringLiteral("100%")}
                                        << QStringLiteral("/current_state.xml?pw=100%&") << 200;
    // Only %XX is decoded; "%u" followed by four hex digits stays as it is.
    QTest::newRow("percent-u kept") << QStringList{QStringLiteral("--password"), QStringLiteral("%u0041")}
                                    << QStringLiteral("/current_state.xml?pw=%u0041&") << 200;
    // A password holding "&" is cut at the "&" by the query syntax, so it never matches.
    QTest::newRow("ampersand inside") << QStringList{QStringLiteral("--password"), QStringLiteral("a&b")}
                                      << QStringLiteral("/current_state.xml?pw=a&b&Relay3=1") << 401;
    QTest::newRow("empty password accepted") << QStringList{QStringLiteral("--password"), QString()}
                                             << QStringLiteral("/current_state.xml?pw=&") << 200;
}

void TestSimCommands::password() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    QFETCH(int, status);

    SimProcess sim(arguments);
    const auto answer = startAndGet(sim, target.toStdString());
    // Two things can fail here, and they are checked apart: an empty answer means that there was
    // no exchange to look at, while an empty result inside it means that the HTTP request itself
    // failed.
    QVERIFY2(answer, qPrintable(sim.errorString()));
    const httplib::Result& result = answer->result;
    QVERIFY(result);
    QCOMPARE(result->status, status);
    const QString contentType = QString::fromStdString(result->get_header_value("Content-Type"));
    if (status == 401) {
        QVERIFY2(contentType.startsWith(QStringLiteral("text/html")), qPrintable(contentType));
        QVERIFY2(QString::fromStdString(result->body).contains(QStringLiteral("<html")),
                 result->body.c_str());
        // The refusal must not give away the relay states along with the error page.
        QVERIFY(!QString::fromStdString(result->body).contains(QStringLiteral("<CurrentState>")));
        // A refused request switches nothing.
        const QString password = arguments.isEmpty() ? defaultPassword : arguments.at(1);
        // A password with "&" in it cannot be sent in the query, so for that row there is no way
        // to ask for the states afterwards. The other refused rows all use the password "s3cret".
        if (!password.contains(QLatin1Char('&'))) {
            QString error;
            const auto relays = fetchRelays(sim, password, error);
            QVERIFY2(relays, qPrintable(error));
            QCOMPARE(relaysOn(*relays), QList<int>{});
        }
    } else {
        QCOMPARE(contentType, QStringLiteral("text/xml; charset=utf-8"));
        QString error;
        // Status and type alone would also fit a broken body, so an accepted request must carry a
        // document that can be read.
        QVERIFY2(readStateDocument(result->body, error), qPrintable(error));
    }
}

void TestSimCommands::otherPaths_data() {
    QTest::addColumn<QString>("target");

    // The password is right and a command comes along, so only the path can be the reason for a
    // refusal, and a path served by mistake would leave relay 1 on.
    const QString pw = QStringLiteral("?pw=%1&Relay1=1").arg(defaultPassword);
    QTest::newRow("root") << QStringLiteral("/");
    QTest::newRow("index") << QStringLiteral("/index.html") + pw;
    QTest::newRow("upper case") << QStringLiteral("/CURRENT_STATE.XML") + pw;
    QTest::newRow("suffix") << QStringLiteral("/current_state.xml.bak") + pw;
    QTest::newRow("below") << QStringLiteral("/current_state.xml/x") + pw;
    QTest::newRow("no slash") << QStringLiteral("/current_statexml") + pw;
}

void TestSimCommands::otherPaths() {
    QFETCH(QString, target);

    SimProcess sim;
    const auto answer = startAndGet(sim, target.toStdString());
    QVERIFY2(answer, qPrintable(sim.errorString()));
    const httplib::Result& result = answer->result;
    QVERIFY(result);
    QCOMPARE(result->status, 404);
    QVERIFY(QString::fromStdString(result->get_header_value("Content-Type"))
                .startsWith(QStringLiteral("text/html")));
    QVERIFY(QString::fromStdString(result->body).contains(QStringLiteral("<html")));
    QString error;
    // The correct path is asked on the same simulator, which shows that the command sent to the
    // wrong path had no effect.
    const auto relays = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(relays, qPrintable(error));
    QCOMPARE(relaysOn(*relays), QList<int>{});
}

void TestSimCommands::otherMethods_data() {
    using Call = std::function<httplib::Result(httplib::Client&, const std::string&)>;
    // Each row carries the request itself as a callable. QFETCH looks the column up with the type
    // it was added with, so the alias in otherMethods() must name the same type as this one.
    QTest::addColumn<Call>("call");

    QTest::newRow("POST") << Call([](httplib::Client& c, const std::string& t) {
        // The body asks for relay 2 while otherMethods() puts relay 1 in the query. The empty list
        // expected at the end covers both ways of passing a command.
        return c.Post(t.c_str(), "Relay2=1", "application/x-www-form-urlencoded");
    });
    QTest::newRow("PUT") << Call(
        [](httplib::Client& c, const std::string& t) { return c.Put(t.c_str(), "x", "text/plain"); });
    QTest::newRow("PATCH") << Call(
        [](httplib::Client& c, const std::string& t) { return c.Patch(t.c_str()); });
    QTest::newRow("DELETE") << Call(
        [](httplib::Client& c, const std::string& t) { return c.Delete(t.c_str()); });
    QTest::newRow("OPTIONS") << Call(
        [](httplib::Client& c, const std::string& t) { return c.Options(t.c_str()); });
    // HEAD asks for the headers a GET would bring, yet it is refused like the other methods and
    // must not switch anything.
    QTest::newRow("HEAD") << Call([](httplib::Client& c, const std::string& t) { return c.Head(t.c_str()); });
}

void TestSimCommands::otherMethods() {
    using Call = std::function<httplib::Result(httplib::Client&, const std::string&)>;
    QFETCH(Call, call);

    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto client = clientFor(sim);
    // Path and password are valid, so the 405 can only come from the method.
    const auto result = call(client, stateQuery(defaultPassword, "Relay1=1"));
    QVERIFY(result);
    QCOMPARE(result->status, 405);
    QString error;
    const auto relays = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(relays, qPrintable(error));
    QCOMPARE(relaysOn(*relays), QList<int>{});
}

void TestSimCommands::concurrentCommands() {
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // One slot for each relay, sized before the threads start. Each thread writes only its own
    // element and the vector never grows, so no lock is needed.
    std::vector<int> statuses(device::relayCount, 0);
    {
        // A std::jthread joins when it is destroyed, so the end of this block waits for all
        // requests. The statuses must not be read before that.
        std::vector<std::jthread> clients;
        for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
            // The relay number is captured by value because the loop goes on changing it; the
            // simulator and the statuses are captured by reference and outlive the threads.
            clients.emplace_back([&sim, &statuses, relay] {
                auto client = clientFor(sim);
                const auto result =
                    client.Get(stateQuery(defaultPassword, "Relay" + std::to_string(relay) + "=1"));
                // Relay 1 goes to index 0 and relay 16 to index 15. A request without an answer is
                // stored as -1 and fails the comparison below; a QVERIFY in here would only return
                // from the lambda, not from the test.
                statuses.at(static_cast<std::size_t>(relay - 1)) = result ? result->status : -1;
            });
        }
    }
    QCOMPARE(statuses, std::vector<int>(device::relayCount, 200));
    QString error;
    const auto relays = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(relays, qPrintable(error));
    // Every request switched a different relay, so one update lost between two threads would leave
    // fewer than 16 relays on, even with every status at 200.
    QCOMPARE(relaysOn(*relays).size(), qsizetype{device::relayCount});
}

QTEST_GUILESS_MAIN(TestSimCommands)
#include "tst_sim_commands.moc"
