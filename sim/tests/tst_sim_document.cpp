// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/relay_count.h"
#include "sim_test_helpers.h"

#include <QTest>

using namespace simtest;

// The state document as served: its shape, the relay names and the initial states.
class TestSimDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void documentShape();
    void defaultNames();
    void nameOption_data();
    void nameOption();
    void stateOption_data();
    void stateOption();

private:
    // The relays of a simulator started without options, with relay n at index n - 1. They are
    // fetched once and only read afterwards, as the names that nameOption() expects for the relays
    // it does not rename.
    QList<DocumentRelay> defaults_;
};

void TestSimDocument::initTestCase() {
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QString error;
    const auto relays = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(relays, qPrintable(error));
    // Qt Test skips all test functions when initTestCase() fails, so none of them runs with this
    // list unfilled.
    defaults_ = *relays;
}

void TestSimDocument::documentShape() {
    SimProcess sim;
    const auto answer = startAndGet(sim, stateQuery(defaultPassword));
    QVERIFY2(answer, qPrintable(sim.errorString()));
    const httplib::Result& result = answer->result;
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    QCOMPARE(QString::fromStdString(result->get_header_value("Content-Type")),
             QStringLiteral("text/xml; charset=utf-8"));

    // Skipping empty parts drops the one after a final line break, so the last entry is the
    // closing tag.
    const QStringList lines = QString::fromUtf8(result->body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The XML declaration, the opening tag, 16 relays and the closing tag make 19 lines.
    QCOMPARE(lines.size(), 19);
    QCOMPARE(lines.first(), QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>)"));
    QCOMPARE(lines.at(1), QStringLiteral("<CurrentState>"));
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        // Two lines come before the relays, so relay 1 is at index 2 and relay 16 at index 17.
        const QString& line = lines.at(relay + 1);
        const QString tag = QStringLiteral("Relay%1").arg(relay);
        QVERIFY2(line.startsWith(QLatin1Char('<') + tag + QStringLiteral("><Name>")), qPrintable(line));
        // Only the text around the name is compared, as the default names are not fixed here;
        // defaultNames() checks what they have to fulfil.
        QVERIFY2(line.endsWith(QStringLiteral("</Name><State>0</State></") + tag + QLatin1Char('>')),
                 qPrintable(line));
    }
    QCOMPARE(lines.last(), QStringLiteral("</CurrentState>"));

    QString error;
    // The same body is read once more as XML, so the document must hold up for a parser as well as
    // line by line.
    const auto relays = readStateDocument(result->body, error);
    QVERIFY2(relays, qPrintable(error));
    QCOMPARE(relays->size(), qsizetype{device::relayCount});
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QCOMPARE(relays->at(relay - 1).element, QStringLiteral("Relay%1").arg(relay));
        QCOMPARE(relays->at(relay - 1).state, QStringLiteral("0"));
    }
}

void TestSimDocument::defaultNames() {
    QCOMPARE(defaults_.size(), qsizetype{device::relayCount});
    // Equal names collapse into one entry, so the set reaches the full relay count only if no two
    // relays share a name.
    QSet<QString> distinct;
    bool nonAscii = false;
    for (const DocumentRelay& relay : defaults_) {
        QVERIFY2(!relay.name.trimmed().isEmpty(), qPrintable(relay.element));
        distinct.insert(relay.name);
        for (const QChar c : relay.name) {
            // Any UTF-16 unit above 0x7f lies outside ASCII. One such character among all names is
            // enough, so that the default document already puts its encoding to use.
            nonAscii = nonAscii || c.unicode() > 0x7f;
        }
    }
    QCOMPARE(distinct.size(), qsizetype{device::relayCount});
    QVERIFY2(nonAscii, "no default name carries a non-ASCII character");
}

void TestSimDocument::nameOption_data() {
    QTest::addColumn<int>("relay");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("served"); // the bytes between <Name> and </Name>

    QTest::newRow("plain, relay 1") << 1 << QStringLiteral("Water Heater") << QByteArray("Water Heater");
    QTest::newRow("ampersand, relay 9") << 9 << QStringLiteral("Hot & Cold") << QByteArray("Hot &amp; Cold");
    QTest::newRow("angle brackets, relay 10") << 10 << QStringLiteral("<b>") << QByteArray("&lt;b&gt;");
    QTest::newRow("double quotes") << 4 << QStringLiteral(R"(Say "on")") << QByteArray("Say &quot;on&quot;");
    QTest::newRow("apostrophe") << 11 << QStringLiteral("O'Brien's") << QByteArray("O&apos;Brien&apos;s");
    QTest::newRow("end tag text, relay 16")
        << 16 << QStringLiteral("a</Name>b") << QByteArray("a&lt;/Name&gt;b");
    // The expected bytes are split into two literals because a hex escape takes in every hex digit
    // that follows: "\x9fe" would be read as a single number, not as the byte 9f and the letter
    // "e".
    QTest::newRow("non-ASCII as UTF-8") << 2 << QStringLiteral(u"Straße Ü €")
                                        << QByteArray("Stra\xc3\x9f"
                                                      "e \xc3\x9c \xe2\x82\xac");
    // The option becomes "3=a=b", which must split at its first "=" only.
    QTest::newRow("equals sign kept") << 3 << QStringLiteral("a=b") << QByteArray("a=b");
    QTest::newRow("empty") << 5 << QString() << QByteArray();
}

void TestSimDocument::nameOption() {
    QFETCH(int, relay);
    QFETCH(QString, name);
    QFETCH(QByteArray, served);

    // The name is filled in last, so a "%1" inside a name would not be taken for a placeholder.
    SimProcess sim({QStringLiteral("--name"), QStringLiteral("%1=%2").arg(relay).arg(name)});
    const auto answer = startAndGet(sim, stateQuery(defaultPassword));
    QVERIFY2(answer, qPrintable(sim.errorString()));
    const httplib::Result& result = answer->result;
    QVERIFY(result);
    // The raw bytes are compared first, because the parser below undoes the escaping and would not
    // show which form was served.
    const QByteArray expected = "<Relay" + QByteArray::number(relay) + "><Name>" + served + "</Name>";
    QVERIFY2(QByteArray::fromStdString(result->body).contains(expected), result->body.c_str());

    QString error;
    const auto relays = readStateDocument(result->body, error);
    QVERIFY2(relays, qPrintable(error));
    QCOMPARE(relays->size(), qsizetype{device::relayCount});
    for (int other = device::firstRelay; other <= device::lastRelay; ++other) {
        // Renaming one relay must leave the others alone: with relay 9 renamed, index 8 holds the
        // new name and the other 15 entries match the defaults.
        const QString wanted = other == relay ? name : defaults_.at(other - 1).name;
        QCOMPARE(relays->at(other - 1).name, wanted);
    }
}

void TestSimDocument::stateOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("on");

    QTest::newRow("none") << QStringList{} << QList<int>{};
    QTest::newRow("one") << QStringList{QStringLiteral("--state"), QStringLiteral("3=1")} << QList<int>{3};
    // Covers both ways of writing an option, with the value as the next argument and joined by
    // "=". In "--state=16=1" the first "=" ends the option's name and "16=1" is its value.
    QTest::newRow("first and last") << QStringList{QStringLiteral("--state"), QStringLiteral("1=1"),
                                                   QStringLiteral("--state=16=1")}
                                    << QList<int>{1, 16};
    // The options apply in the order given: relay 7 is set on, then off, and ends up off.
    QTest::newRow("later wins") << QStringList{QStringLiteral("--state"), QStringLiteral("7=1"),
                                               QStringLiteral("--state"), QStringLiteral("7=0")}
                                << QList<int>{};
    // A name and a state for the same relay must not displace each other; only the state is
    // checked here.
    QTest::newRow("with names") << QStringList{QStringLiteral("--name"), QStringLiteral("12=Gate"),
                                               QStringLiteral("--state"), QStringLiteral("12=1")}
                                << QList<int>{12};
}

void TestSimDocument::stateOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, on);

    SimProcess sim(arguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QString error;
    const auto relays = fetchRelays(sim, defaultPassword, error);
    QVERIFY2(relays, qPrintable(error));
    // The whole list is compared, so a relay that is on without having been asked for fails the
    // row too.
    QCOMPARE(relaysOn(*relays), on);
}

QTEST_GUILESS_MAIN(TestSimDocument)
#include "tst_sim_document.moc"
