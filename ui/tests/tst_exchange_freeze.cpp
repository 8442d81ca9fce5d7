// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// How the program judges input that reaches a window after an exchange: events made up here, with
// time stamps and arrival times of the test's choosing, against a clock the test moves by hand.
#include "ui/exchange_freeze.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using std::chrono::milliseconds;
using Clock = ui::FrozenInputRule::Clock;

// The steady clock as the filter reads it; the test moves it.
struct ManualClock {
    Clock::time_point now{std::chrono::hours(1000)};
    void advance(int ms) { now += milliseconds(ms); }
    ui::ExchangeFreeze::Now reader() {
        return [this] { return now; };
    }
};

enum class Kind { press, release, doubleClick, move, wheel, keyPress, keyRelease, shortcutOverride };

std::unique_ptr<QInputEvent> inputEvent(Kind kind) {
    const QPointF at(5, 5);
    switch (kind) {
    case Kind::press:
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                                             Qt::NoModifier);
    case Kind::release:
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                                             Qt::NoModifier);
    case Kind::doubleClick:
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton,
                                             Qt::LeftButton, Qt::NoModifier);
    case Kind::move:
        return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton,
                                             Qt::NoModifier);
    case Kind::wheel:
        return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                             Qt::NoScrollPhase, false);
    case Kind::keyPress:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    case Kind::keyRelease:
        return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    case Kind::shortcutOverride:
        return std::make_unique<QKeyEvent>(QEvent::ShortcutOverride, Qt::Key_R, Qt::AltModifier);
    }
    return nullptr;
}

// Counts the events that get through to it.
class CountingWindow : public QWindow {
public:
    int received = 0;

protected:
    bool event(QEvent* event) override {
        if (dynamic_cast<QInputEvent*>(event) != nullptr || event->type() == QEvent::FocusIn) {
            ++received;
        }
        return QWindow::event(event);
    }
};

class CountingWidget : public QWidget {
public:
    int received = 0;

protected:
    bool event(QEvent* event) override {
        if (dynamic_cast<QInputEvent*>(event) != nullptr) {
            ++received;
        }
        return QWidget::event(event);
    }
};

// One application-wide filter on a clock of the test's, and a window for the events to reach.
struct Freeze {
    ManualClock clock;
    ui::ExchangeFreeze freeze{clock.reader()};
    CountingWindow window;

    // True when the event got through to the window.
    bool deliver(Kind kind, quint64 stamp, QObject* receiver = nullptr) {
        auto event = inputEvent(kind);
        event->setTimestamp(stamp);
        const int before = window.received;
        QCoreApplication::sendEvent(receiver != nullptr ? receiver : &window, event.get());
        return window.received > before;
    }

    // A click stamped `stamp` reaches the window and starts an exchange that blocks for `ms`.
    void clickStartsExchange(quint64 stamp, int ms) {
        QVERIFY(deliver(Kind::press, stamp));
        QVERIFY(deliver(Kind::release, stamp));
        freeze.exchangeStarted();
        clock.advance(ms);
        freeze.exchangeEnded();
    }
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestExchangeFreeze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inputIsJudgedByWhenItWasMade_data();
    void inputIsJudgedByWhenItWasMade();
    void inputLongAfterTheLastExchangeIsDelivered_data();
    void inputLongAfterTheLastExchangeIsDelivered();
    void everyKindOfInputMadeDuringTheFreezeIsDiscarded_data();
    void everyKindOfInputMadeDuringTheFreezeIsDiscarded();
    void whatIsNotWindowSystemInputPasses();
    void discardedInputPlacesNoLaterExchange();
    void withoutAReadingTheBurstAfterTheEndIsDiscarded_data();
    void withoutAReadingTheBurstAfterTheEndIsDiscarded();
    void busyPointerForTheExchangeOnly();
};

void TestExchangeFreeze::inputIsJudgedByWhenItWasMade_data() {
    QTest::addColumn<quint64>("clickStamp"); // the click that starts the exchange
    QTest::addColumn<int>("blocksMs");
    QTest::addColumn<int>("arrivesAfterEndMs");
    QTest::addColumn<quint64>("stamp");
    QTest::addColumn<bool>("delivered");
    // A click at 1000 and 3 s of exchange: the end lies at 4000 on the window system's clock.
    QTest::newRow("made early in the freeze") << quint64{1000} << 3000 << 0 << quint64{2000} << false;
    QTest::newRow("made 1 ms before the end") << quint64{1000} << 3000 << 0 << quint64{3999} << false;
    QTest::newRow("made right after the click") << quint64{1000} << 3000 << 0 << quint64{1000} << false;
    QTest::newRow("made at the end") << quint64{1000} << 3000 << 0 << quint64{4000} << true;
    QTest::newRow("made 2 ms after the end, arriving at once")
        << quint64{1000} << 3000 << 2 << quint64{4002} << true;
    QTest::newRow("made a minute later") << quint64{1000} << 3000 << 60000 << quint64{64000} << true;
    // The clock wraps at 2^32 ms: a click 4 s before the wrap and 8 s of exchange end at 4000.
    const quint64 beforeWrap = 0xFFFFFFFFull - 3999;
    QTest::newRow("made before the wrap, during the freeze")
        << beforeWrap << 8000 << 0 << quint64{0xFFFFFFF0ull} << false;
    QTest::newRow("made after the wrap, during the freeze")
        << beforeWrap << 8000 << 0 << quint64{10} << false;
    QTest::newRow("made after the wrap, 1 ms before the end")
        << beforeWrap << 8000 << 0 << quint64{3999} << false;
    QTest::newRow("made after the wrap and the end") << beforeWrap << 8000 << 1 << quint64{4001} << true;
    // Qt keeps stamps in 64 bits; the window system's clock has 32 of them.
    QTest::newRow("stamp wider than 32 bits, during the freeze")
        << quint64{0x100000000ull + 1000} << 3000 << 0 << quint64{0x100000000ull + 2000} << false;
}

void TestExchangeFreeze::inputIsJudgedByWhenItWasMade() {
    QFETCH(quint64, clickStamp);
    QFETCH(int, blocksMs);
    QFETCH(int, arrivesAfterEndMs);
    QFETCH(quint64, stamp);
    QFETCH(bool, delivered);
    Freeze freeze;
    freeze.clickStartsExchange(clickStamp, blocksMs);
    freeze.clock.advance(arrivesAfterEndMs);

    QCOMPARE(freeze.deliver(Kind::press, stamp), delivered);
    QCOMPARE(freeze.deliver(Kind::release, stamp), delivered);
}

void TestExchangeFreeze::inputLongAfterTheLastExchangeIsDelivered_data() {
    QTest::addColumn<qint64>("laterMs"); // after the end of the one exchange there was
    // The window system's clock counts 32 bits of milliseconds: stamps 2^31 ms (24.8 days) or more
    // apart compare the wrong way round, and 2^32 ms (49.7 days) on it reads what it read at the end.
    constexpr qint64 day = qint64{24} * 3600 * 1000;
    QTest::newRow("a day later") << day;
    QTest::newRow("1 ms before the stamps' difference wraps") << (qint64{1} << 31) - 1;
    QTest::newRow("a second after it wraps") << (qint64{1} << 31) + 1000;
    QTest::newRow("1 ms before the clock's full turn") << (qint64{1} << 32) - 1;
    QTest::newRow("a minute after the clock's full turn") << (qint64{1} << 32) + 60000;
}

void TestExchangeFreeze::inputLongAfterTheLastExchangeIsDelivered() {
    QFETCH(qint64, laterMs);
    Freeze freeze;
    // A click at 1000 and 3 s of exchange: the end lies at 4000 on the window system's clock.
    freeze.clickStartsExchange(1000, 3000);
    freeze.clock.now += milliseconds(laterMs);
    const quint64 stamp = (4000 + static_cast<quint64>(laterMs)) & 0xFFFFFFFFull;

    QVERIFY(freeze.deliver(Kind::press, stamp));
    QVERIFY(freeze.deliver(Kind::release, stamp));
}

void TestExchangeFreeze::everyKindOfInputMadeDuringTheFreezeIsDiscarded_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("button press") << Kind::press;
    QTest::newRow("button release") << Kind::release;
    QTest::newRow("double click") << Kind::doubleClick;
    QTest::newRow("pointer move") << Kind::move;
    QTest::newRow("wheel") << Kind::wheel;
    QTest::newRow("key press") << Kind::keyPress;
    QTest::newRow("key release") << Kind::keyRelease;
    QTest::newRow("shortcut check before a key press") << Kind::shortcutOverride;
}

void TestExchangeFreeze::everyKindOfInputMadeDuringTheFreezeIsDiscarded() {
    QFETCH(Kind, kind);
    Freeze freeze;
    freeze.clickStartsExchange(1000, 3000);

    QVERIFY(!freeze.deliver(kind, 2500));
    QVERIFY(freeze.deliver(kind, 4000));
}

void TestExchangeFreeze::whatIsNotWindowSystemInputPasses() {
    Freeze freeze;
    freeze.clickStartsExchange(1000, 3000);

    // Not input at all.
    QFocusEvent focus(QEvent::FocusIn);
    const int before = freeze.window.received;
    QCoreApplication::sendEvent(&freeze.window, &focus);
    QCOMPARE(freeze.window.received, before + 1);
    // Unstamped: made up by the program, not taken from the window system's queue.
    QVERIFY(freeze.deliver(Kind::press, 0));
    // Sent straight to a widget, as a program or a test does, past the windows.
    CountingWidget widget;
    auto event = inputEvent(Kind::press);
    event->setTimestamp(2000);
    QCoreApplication::sendEvent(&widget, event.get());
    QCOMPARE(widget.received, 1);
}

// Input that sat out a freeze arrived late; taking it as a reading would place a later end too early.
void TestExchangeFreeze::discardedInputPlacesNoLaterExchange() {
    Freeze freeze;
    freeze.clickStartsExchange(1000, 3000);
    QVERIFY(!freeze.deliver(Kind::move, 3500));

    // A second exchange, started by the program at once, ends 3 s later: at 7000.
    freeze.freeze.exchangeStarted();
    freeze.clock.advance(3000);
    freeze.freeze.exchangeEnded();

    QVERIFY(!freeze.deliver(Kind::press, 6500));
    QVERIFY(freeze.deliver(Kind::press, 7000));
}

void TestExchangeFreeze::withoutAReadingTheBurstAfterTheEndIsDiscarded_data() {
    QTest::addColumn<int>("lastInputAgoMs"); // before the exchange started; -1: none ever
    QTest::addColumn<int>("arrivesAfterEndMs");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("no input ever, arriving at once") << -1 << 0 << false;
    QTest::newRow("no input ever, arriving 99 ms after the end") << -1 << 99 << false;
    QTest::newRow("no input ever, arriving 100 ms after the end") << -1 << 100 << true;
    QTest::newRow("input 2 minutes before, arriving at once") << 120000 << 0 << false;
    QTest::newRow("input 2 minutes before, arriving 1 s after the end") << 120000 << 1000 << true;
}

// The offscreen platform has no display server to ask for its time, so only arrival is left to go by.
void TestExchangeFreeze::withoutAReadingTheBurstAfterTheEndIsDiscarded() {
    QFETCH(int, lastInputAgoMs);
    QFETCH(int, arrivesAfterEndMs);
    QFETCH(bool, delivered);
    Freeze freeze;
    if (lastInputAgoMs >= 0) {
        QVERIFY(freeze.deliver(Kind::move, 1000));
        freeze.clock.advance(lastInputAgoMs);
    }
    freeze.freeze.exchangeStarted();
    freeze.clock.advance(20);
    freeze.freeze.exchangeEnded();
    freeze.clock.advance(arrivesAfterEndMs);

    // Whatever the stamp says: without a reading it cannot be placed.
    QCOMPARE(freeze.deliver(Kind::press, 0x7FFFFFFF), delivered);
}

void TestExchangeFreeze::busyPointerForTheExchangeOnly() {
    Freeze freeze;
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    freeze.freeze.exchangeStarted();
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    freeze.freeze.exchangeEnded();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestExchangeFreeze)
#include "tst_exchange_freeze.moc"
