// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/body_decoding.h"
#include "device/state_scanner.h"
#include "sim_test_helpers.h"

#include <QMap>
#include <QTest>

using namespace simtest;

using RelayNames = QMap<int, QString>;

// The simulator's documents must satisfy the panel's own scan: every relay's name and state found,
// relay by relay, by the same decoding and text search the panel uses.
class TestSimPanelScan : public QObject {
    Q_OBJECT

private slots:
    void panelScan_data();
    void panelScan();
};

// The command travels in the same request that fetches the document, so the "on" column describes
// the state after it has taken effect.
void TestSimPanelScan::panelScan_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("on");
    // Names as the scan returns them, that is as served (escaped); relays not listed keep the name the
    // document itself carries, which for the defaults needs no escaping.
    QTest::addColumn<RelayNames>("names");

    const QString name = QStringLiteral("--name");
    const QString state = QStringLiteral("--state");
    QTest::newRow("defaults") << QStringList{} << QString() << QList<int>{} << RelayNames{};
    QTest::newRow("after a command") << QStringList{} << QStringLiteral("Relay5=1") << QList<int>{5}
                                     << RelayNames{};
    // Both sources add up: --state turns on 1 and 10 at the start, the command adds 16 and 9, and
    // the result is 1, 9, 10 and 16.
    QTest::newRow("several on") << QStringList{state, QStringLiteral("1=1"), state, QStringLiteral("10=1")}
                                << QStringLiteral("Relay16=1&Relay9=1") << QList<int>{1, 9, 10, 16}
                                << RelayNames{};
    // Covers the characters that XML escapes, non-ASCII text that is served as it is, and an empty
    // name. Relay 7 must be listed although its name is empty, or the lookup would use the
    // document's own name instead.
    QTest::newRow("awkward names") << QStringList{name, QStringLiteral("1=Hot & Cold"),
                                                  name, QStringLiteral("9=<Lamp>"),
                                                  name, QStringLiteral(u"10=Küche “Süd”"),
                                                  name, QStringLiteral("16=O'Neil \"Bar\""),
                                                  name, QStringLiteral("7=")}
                                   << QStringLiteral("Relay9=1") << QList<int>{9}
                                   << RelayNames{{1, QStringLiteral("Hot &amp; Cold")},
                                                 {7, QString()},
                                                 {9, QStringLiteral("&lt;Lamp&gt;")},
                                                 {10, QStringLiteral(u"Küche “Süd”")},
                                                 {16, QStringLiteral("O&apos;Neil &quot;Bar&quot;")}};
}

// Reads one answer in two ways: readStateDocument() supplies the reference names, then the panel's
// decoder and scanner must find the same relays in the same bytes.
void TestSimPanelScan::panelScan() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QList<int>, on);
    QFETCH(RelayNames, names);

    SimProcess sim(arguments);
    const auto answer = startAndGet(sim, stateQuery(defaultPassword, command.toStdString()));
    QVERIFY2(answer, qPrintable(sim.errorString()));
    // A reference into answer, which must therefore stay in scope. The answer and the HTTP result
    // can fail separately, so both are checked before the status is read.
    const httplib::Result& result = answer->result;
    QVERIFY(result);
    QCOMPARE(result->status, 200);

    QString error;
    const auto served = readStateDocument(result->body, error);
    QVERIFY2(served, qPrintable(error));
    // Also guards the at(relay - 1) lookups below, which need an entry for each relay.
    QCOMPARE(served->size(), qsizetype{device::relayCount});

    const auto text = device::decodeBody(result->body, result->get_header_value("Content-Type"));
    QVERIFY2(text, "the panel cannot decode the document");
    // One scanner serves all relays. scanState() is given no relay number, so it has to follow the
    // scanName() call of the relay it is meant for.
    device::StateScanner scanner(*text);
    for (device::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const auto scannedName = scanner.scanName(relay);
        QVERIFY2(scannedName, qPrintable(QStringLiteral("no name found for relay %1").arg(relay)));
        // The row's name wins, otherwise the document's is used. The list counts from 0, so relay
        // 16 is found at index 15.
        QCOMPARE(scannedName->toString(), names.value(relay, served->at(relay - 1).name));
        const auto scannedState = scanner.scanState();
        QVERIFY2(scannedState, qPrintable(QStringLiteral("no state found for relay %1").arg(relay)));
        // Both sides become 0 or 1, so a mismatch is reported as plain numbers.
        QCOMPARE(int{*scannedState}, on.contains(relay) ? 1 : 0);
    }
}

QTEST_GUILESS_MAIN(TestSimPanelScan)
#include "tst_sim_panel_scan.moc"
