// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The window while its exchange with the module blocks it: the busy pointer on every way through the
// exchange, and the clicks that pile up meanwhile, which must not reach the controls afterwards.
#include "relay_box_object_name.h"
#include "request_probe.h"
#include "sim_process.h"
#include "ui/form1.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <functional>
#include <stdexcept>

namespace {

// Sees the program from inside the request: a client handle exists only while one is under way.
class RequestProbe : public device::HandleObserver {
public:
    void handleCreated() override {
        ++created;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        pointerDuring << (cursor != nullptr ? QString::number(cursor->shape()) : QStringLiteral("none"));
        if (whileBlocked) {
            whileBlocked();
        }
        if (failRequest) {
            throw std::runtime_error("the probe fails the request");
        }
    }
    void handleReleased() override { ++released; }

    QStringList pointerDuring;
    std::function<void()> whileBlocked;
    bool failRequest = false;
    int created = 0;
    int released = 0;
};

const QString password = QStringLiteral("frz42");
const QString busyPointer = QString::number(Qt::WaitCursor);

struct Panel {
    RequestProbe probe;
    ui::Form1 form{device::HttpClient(quickLimits, &probe)};

    Panel() {
        form.raiseLoad();
        form.show();
    }

    void aimAt(const QString& port) {
        auto* field = form.findChild<QLineEdit*>(QStringLiteral("portTextBox"));
        field->clear();
        QTest::keyClicks(field, port);
        auto* secret = form.findChild<QLineEdit*>(QStringLiteral("passwordTextBox"));
        secret->clear();
        QTest::keyClicks(secret, password);
    }

    QCheckBox* box(int relay) { return form.findChild<QCheckBox*>(support::relayBoxObjectName(relay)); }
    QString status() { return form.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(); }

    // Window coordinates of the Refresh button's centre and of relay N's check mark.
    QPoint refreshPoint() {
        auto* button = form.findChild<QPushButton*>(QStringLiteral("connectButton"));
        return button->mapTo(&form, button->rect().center());
    }
    QPoint relayPoint(int relay) {
        QCheckBox* target = box(relay);
        QStyleOptionButton option;
        option.initFrom(target);
        const QRect indicator =
            target->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, target);
        return target->mapTo(&form, indicator.center());
    }

    // A click as it comes out of the window system's queue: to the window, stamped.
    void click(QPoint at, quint64 stamp) {
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, form.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            event.setTimestamp(stamp);
            QCoreApplication::sendEvent(form.windowHandle(), &event);
        }
    }
    // The same click made while the window is blocked: it reaches the window once the event loop runs.
    void queueClick(QPoint at, quint64 stamp) {
        QMetaObject::invokeMethod(
            &form, [this, at, stamp] { click(at, stamp); }, Qt::QueuedConnection);
    }
};

enum class Outcome { answered, unreachable, requestThrows };

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestForm1Freeze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void busyPointerForTheWholeExchange_data();
    void busyPointerForTheWholeExchange();
    void clicksMadeDuringTheExchangeAreDiscarded();
};

void TestForm1Freeze::busyPointerForTheWholeExchange_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("status");
    QTest::newRow("answered") << Outcome::answered << QStringLiteral("Success");
    QTest::newRow("unreachable") << Outcome::unreachable << QStringLiteral("Error");
    QTest::newRow("request throws") << Outcome::requestThrows << QStringLiteral("Error");
}

void TestForm1Freeze::busyPointerForTheWholeExchange() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, status);
    SimProcess sim({QStringLiteral("--password"), password});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Panel panel;
    QVERIFY(QTest::qWaitForWindowExposed(&panel.form));
    const support::ClosedPort closed;
    panel.aimAt(outcome == Outcome::unreachable ? portText(closed) : sim.portText());
    panel.probe.failRequest = outcome == Outcome::requestThrows;
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Twice: the second exchange finds the pointer as the first left it.
    for (int round = 1; round <= 2; ++round) {
        QTest::mouseClick(panel.form.findChild<QPushButton*>(QStringLiteral("connectButton")),
                          Qt::LeftButton);
        QCOMPARE(panel.status(), status);
        QCOMPARE(panel.probe.pointerDuring, QStringList(round, busyPointer));
        QCOMPARE(panel.probe.released, round);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
}

void TestForm1Freeze::clicksMadeDuringTheExchangeAreDiscarded() {
    Panel panel;
    QVERIFY(QTest::qWaitForWindowExposed(&panel.form));
    const support::ClosedPort closed;
    panel.aimAt(portText(closed));
    constexpr quint64 clickedAt = 500000;
    constexpr int blockedMs = 300;
    // While the request blocks, the user ticks relay 2 and presses Refresh again.
    panel.probe.whileBlocked = [&panel] {
        panel.probe.whileBlocked = nullptr;
        panel.queueClick(panel.relayPoint(2), clickedAt + 100);
        panel.queueClick(panel.refreshPoint(), clickedAt + 200);
        QThread::msleep(blockedMs);
    };

    panel.click(panel.refreshPoint(), clickedAt);
    QCOMPARE(panel.probe.created, 1);
    QCoreApplication::sendPostedEvents();

    QCOMPARE(panel.probe.created, 1);
    QCOMPARE(panel.box(2)->checkState(), Qt::Unchecked);
    QCOMPARE(panel.status(), QStringLiteral("Error"));

    // A click made once the exchange is over is the user's next click.
    panel.click(panel.relayPoint(2), clickedAt + blockedMs + 1000);
    QCOMPARE(panel.box(2)->checkState(), Qt::Checked);
    QCOMPARE(panel.probe.created, 2);
}

QTEST_MAIN(TestForm1Freeze)
#include "tst_form1_freeze.moc"
