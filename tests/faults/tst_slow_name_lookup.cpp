// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// A host name whose look-up stalls far past the connect limit, as a dead name server or a .local name
// can on a real network. The look-up is no_name_lookup.cpp's stalled name: it never leaves the
// machine. Whatever the resolver does, the exchange, and with it the frozen window, ends by the
// connect limit, and so does the program after it.
#include "child_process.h"
#include "client_probes.h"
#include "device/device_request.h"
#include "no_name_lookup.h"

#include <QElapsedTimer>
#include <QTest>
#include <string>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(device::HttpLimits)

namespace {

constexpr qint64 slackMs = 1000;

} // namespace

class SlowNameLookupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void endsByTheConnectLimit_data();
    void endsByTheConnectLimit();
    void programEndsWhileTheLookUpWaits();

private:
    device::CurlGlobal curl_;
};

void SlowNameLookupTest::initTestCase() {
    QVERIFY(curl_.ok());
    QVERIFY2(faults::nameLookupGuarded(), "libcurl's name look-ups would not go through the guard");
}

// The resolver threads left waiting end here, so that each row starts with none.
void SlowNameLookupTest::cleanup() {
    faults::releaseStalledLookUps();
    QVERIFY(QTest::qWaitFor([] { return faults::stalledLookUps().waiting == 0; }, 5000));
}

void SlowNameLookupTest::endsByTheConnectLimit_data() {
    QTest::addColumn<device::HttpLimits>("limits");
    QTest::addColumn<std::string>("address");
    QTest::addColumn<int>("exchanges");

    const std::string stalled(faults::stalledName);
    const device::HttpLimits program;
    QTest::newRow("the program's own limits") << program << stalled << 1;
    QTest::newRow("quick limits") << quickLimits << stalled << 1;
    QTest::newRow("connect limit well inside the total")
        << device::HttpLimits{500ms, 4000ms, program.maxBodyBytes} << stalled << 1;
    QTest::newRow("with a user part in the field") << quickLimits << "user@" + stalled << 1;
    // Each exchange leaves a resolver thread waiting; none of them holds up the next.
    QTest::newRow("three in a row") << quickLimits << stalled << 3;
}

void SlowNameLookupTest::endsByTheConnectLimit() {
    QFETCH(device::HttpLimits, limits);
    QFETCH(std::string, address);
    QFETCH(int, exchanges);

    const int begunBefore = faults::stalledLookUps().begun;
    for (int exchange = 1; exchange <= exchanges; ++exchange) {
        RecordingStatus status;
        CountingObserver handles;
        QElapsedTimer clock;
        clock.start();
        const QString text =
            device::httpRequest({address, "6363", "pw"}, "", status, device::HttpClient(limits, &handles));
        const qint64 elapsedMs = clock.elapsed();

        QVERIFY2(elapsedMs < limits.connectTimeout.count() + slackMs,
                 qPrintable(QStringLiteral("exchange %1 took %2 ms").arg(exchange).arg(elapsedMs)));
        QCOMPARE(status.writes, QStringList{QStringLiteral("Error")});
        QVERIFY(text.isEmpty());
        QCOMPARE(handles.created, 1);
        QCOMPARE(handles.released, 1);
        // The look-up was made, and it still waits: the exchange did not end because the resolver did.
        const faults::StalledLookUps lookUps = faults::stalledLookUps();
        QCOMPARE(lookUps.begun - begunBefore, exchange);
        QCOMPARE(lookUps.waiting, exchange);
    }
}

// The exchange with the program's own limits in a process of its own, which then ends through
// libcurl's clean-up as the program does when its window closes: it must not wait for the resolver.
void SlowNameLookupTest::programEndsWhileTheLookUpWaits() {
    const device::HttpLimits program;
    QElapsedTimer clock;
    clock.start();
    const support::Finished run = support::runToEnd(
        QStringLiteral(QUORVANE_STALLED_EXCHANGE_PATH), {},
        std::chrono::duration_cast<std::chrono::milliseconds>(faults::stalledLookUpLimit * 2));
    const qint64 elapsedMs = clock.elapsed();

    QVERIFY2(run.ended, qPrintable(run.startError));
    QCOMPARE(run.exitCode, std::optional<int>(0));
    QCOMPARE(run.output, QByteArray("Error 1\n"));
    QVERIFY2(elapsedMs < program.connectTimeout.count() + 2 * slackMs,
             qPrintable(QString::number(elapsedMs)));
}

QTEST_GUILESS_MAIN(SlowNameLookupTest)
#include "tst_slow_name_lookup.moc"
