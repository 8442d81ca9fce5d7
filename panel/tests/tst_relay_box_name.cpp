// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel/relay_box_name.h"

#include <QTest>
#include <set>
#include <stdexcept>
#include <string>

using device::RelayIndex;

// Checks that the mapping between relay numbers and box names holds in both directions and turns
// down everything outside it. Numbers 1 to 16 must give a name that reads back to the same number,
// numbers beyond them must throw, and text that is not exactly such a name must give no relay. The
// slots share no state, so they can run in any order; each one ending in _data feeds its rows to
// the slot of the same name without that ending.
class TestRelayBoxName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boxNameOfARelay_data();
    void boxNameOfARelay();
    void everyRelaysNameReadsBackToIt();
    void noNameForARelayTheModuleLacks_data();
    void noNameForARelayTheModuleLacks();
    void namesOfNoRelay_data();
    void namesOfNoRelay();
};

void TestRelayBoxName::boxNameOfARelay_data() {
    QTest::addColumn<int>("relay");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << 1 << QStringLiteral("relay1");
    QTest::newRow("last of one digit") << 9 << QStringLiteral("relay9");
    QTest::newRow("first of two digits") << 10 << QStringLiteral("relay10");
    QTest::newRow("last") << 16 << QStringLiteral("relay16");
}

void TestRelayBoxName::boxNameOfARelay() {
    QFETCH(int, relay);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(panel::relayBoxName(static_cast<RelayIndex>(relay))), name);
}

void TestRelayBoxName::everyRelaysNameReadsBackToIt() {
    std::set<std::string> names;
    for (RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const std::string name = panel::relayBoxName(relay);
        // QCOMPARE returns from the slot on a mismatch, so the first relay that fails ends the
        // loop.
        QCOMPARE(panel::relayOfBoxName(name), std::optional<RelayIndex>(relay));
        names.insert(name);
    }
    // The set drops duplicates, so two relays sharing a name would leave it short of relayCount.
    QCOMPARE(names.size(), static_cast<std::size_t>(device::relayCount));
}

void TestRelayBoxName::noNameForARelayTheModuleLacks_data() {
    QTest::addColumn<int>("relay");
    QTest::newRow("0") << 0;
    QTest::newRow("17") << 17;
    QTest::newRow("-1") << -1;
}

void TestRelayBoxName::noNameForARelayTheModuleLacks() {
    QFETCH(int, relay);
    // Only the exception matters, so the result is discarded; an exception of an unrelated type
    // fails the row too.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)panel::relayBoxName(static_cast<RelayIndex>(relay)));
}

void TestRelayBoxName::namesOfNoRelay_data() {
    QTest::addColumn<QString>("name");
    // Near misses: "relay01" must not pass as relay 1, or one relay would have two spellings, and
    // "relay99999999999" exceeds a 32-bit integer, yet must give nullopt, not a wrapped number or
    // an exception.
    for (const char* name :
         {"", "relay", "relay0", "relay01", "relay17", "relay99999999999", "Relay1", "RELAY1", "relay+1",
          "relay-1", "relay1 ", " relay1", "relay1x", "relaysFrame"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestRelayBoxName::namesOfNoRelay() {
    QFETCH(QString, name);
    QCOMPARE(panel::relayOfBoxName(name.toStdString()), std::nullopt);
}

QTEST_APPLESS_MAIN(TestRelayBoxName)
#include "tst_relay_box_name.moc"
