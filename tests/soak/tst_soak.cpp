// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// 2,000 Refresh-and-click cycles through the real window against the simulator: every request gets its
// own client handle and gives it back, and after a warm-up the process holds no more descriptors and
// not much more memory than before.
#include "client_probes.h"
#include "process_usage.h"
#include "relay_box_object_name.h"
#include "sim_process.h"
#include "ui/form1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace {

constexpr int cycles = 2000;
constexpr int warmUpCycles = 200;
constexpr int requestsPerCycle = 2;
constexpr std::size_t allowedGrowthBytes = std::size_t{2} * 1024 * 1024;
// Freed memory sits in AddressSanitizer's quarantine, so resident size says nothing there; its leak
// check does that job in those builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool residentSizeMeaningful = false;
#else
constexpr bool residentSizeMeaningful = true;
#endif

const QString password = QStringLiteral("s0ak");

template <typename Control> Control* control(ui::Form1& form, const QString& name) {
    auto* found = form.findChild<Control*>(name);
    if (found == nullptr) {
        qFatal("Form1 has no control named %s", qPrintable(name));
    }
    return found;
}

void clickRelay(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

QString describe(const soak::ProcessUsage& usage) {
    return QStringLiteral("%1 fds, %2 KiB resident").arg(usage.openFds).arg(usage.residentBytes / 1024);
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void refreshAndClickCycles();
};

void SoakTest::refreshAndClickCycles() {
    const device::CurlGlobal curl;
    QVERIFY(curl.ok());
    SimProcess module({QStringLiteral("--password"), password});
    QVERIFY2(module.start(), qPrintable(module.errorString()));

    CountingObserver handles;
    ui::Form1 form(
        device::HttpClient(device::HttpLimits{2000ms, 4000ms, std::size_t{1024} * 1024}, &handles));
    form.raiseLoad();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    control<QLineEdit>(form, QStringLiteral("ipTextBox"))->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form, QStringLiteral("portTextBox"))->setText(module.portText());
    control<QLineEdit>(form, QStringLiteral("passwordTextBox"))->setText(password);
    auto* refresh = control<QPushButton>(form, QStringLiteral("connectButton"));
    auto* status = control<QLabel>(form, QStringLiteral("statusLabel"));

    std::optional<soak::ProcessUsage> afterWarmUp;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == warmUpCycles) {
            afterWarmUp = soak::currentUsage();
            QVERIFY(afterWarmUp);
        }
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Success"));

        // The module's answer puts the box back to what the module now holds: the user's choice.
        QCheckBox* box =
            control<QCheckBox>(form, support::relayBoxObjectName(cycle % device::relayCount + 1));
        const bool wasChecked = box->isChecked();
        clickRelay(box);
        QCOMPARE(status->text(), QStringLiteral("Success"));
        QCOMPARE(box->isChecked(), !wasChecked);
        // Both requests reached the module; the log is emptied so that it does not grow either.
        QCOMPARE(module.requestLog(requestsPerCycle).size(), requestsPerCycle);
        module.clearRequestLog();
        QCoreApplication::processEvents();
    }
    const qint64 elapsedMs = clock.elapsed();
    const std::optional<soak::ProcessUsage> atEnd = soak::currentUsage();
    QVERIFY(atEnd);

    qInfo(
        "%d cycles in %lld ms; after %d cycles: %s; at the end: %s; growth %lld KiB", cycles, elapsedMs,
        warmUpCycles, qPrintable(describe(*afterWarmUp)), qPrintable(describe(*atEnd)),
        (static_cast<long long>(atEnd->residentBytes) - static_cast<long long>(afterWarmUp->residentBytes)) /
            1024);
    QCOMPARE(handles.created, cycles * requestsPerCycle);
    QCOMPARE(handles.released, handles.created);
    // Painting hands work to Qt's global thread pool, whose threads come and go, each with its own
    // event descriptor: at most one per pool thread. A leak per exchange would show thousands.
    const auto poolThreads = static_cast<std::size_t>(QThreadPool::globalInstance()->maxThreadCount());
    QVERIFY2(atEnd->openFds <= afterWarmUp->openFds + poolThreads, qPrintable(describe(*atEnd)));
    if (residentSizeMeaningful) {
        QVERIFY2(atEnd->residentBytes <= afterWarmUp->residentBytes + allowedGrowthBytes,
                 qPrintable(describe(*atEnd)));
    }
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
