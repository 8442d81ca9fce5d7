// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// On Windows, input made while an exchange holds the window frozen waits in the thread's message
// queue, and Qt stamps it only as it takes it from there: the freeze drops what is queued when the
// exchange ends, and what is queued after it is handled. Runs on Qt's windows platform, with
// messages posted to the window as the system posts a user's input.
#include "ui/exchange_freeze.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <windows.h>

namespace {

// What reached the widget, in order: where each press was, which key each key press was.
class InputRecorder : public QWidget {
public:
    QList<QPoint> presses;
    QList<int> keys;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.append(event->position().toPoint()); }
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// A click and a key as Windows posts a user's input to the window; the point and the key tell
// each such pair apart.
void postInput(HWND window, QPoint at, char key) {
    const LPARAM position = MAKELPARAM(at.x(), at.y());
    QVERIFY(PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, position) != 0);
    QVERIFY(PostMessageW(window, WM_LBUTTONUP, 0, position) != 0);
    QVERIFY(PostMessageW(window, WM_KEYDOWN, WPARAM(key), 1) != 0);
    QVERIFY(PostMessageW(window, WM_KEYUP, WPARAM(key), LPARAM(0xC0000001)) != 0);
}

} // namespace

class TestWindowsInputQueue : public QObject {
    Q_OBJECT

private slots:
    void inputQueuedAtTheEndIsDroppedAndLaterInputHandled();
};

void TestWindowsInputQueue::inputQueuedAtTheEndIsDroppedAndLaterInputHandled() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    InputRecorder widget;
    widget.resize(120, 80);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.setFocus();
    auto* const window = reinterpret_cast<HWND>(widget.winId());
    ui::ExchangeFreeze freeze;

    // Input before the exchange is handled, and places the window system's clock for the freeze.
    const QPoint before(10, 10);
    postInput(window, before, 'B');
    // qWaitFor rather than QTRY_COMPARE: Qt 6.8's QTRY_ macros narrow a 64-bit count of
    // milliseconds to int where Windows' long is 32 bits, which -Wconversion refuses.
    QVERIFY(QTest::qWaitFor([&] { return widget.presses.size() == 1 && widget.keys.size() == 1; }));

    // The user clicks and types while the exchange blocks the thread: it waits in the queue.
    freeze.exchangeStarted();
    postInput(window, QPoint(30, 30), 'D');
    freeze.exchangeEnded();

    // Input made after the end lies behind it in the queue, and is handled; had the freeze's input
    // come through, it would have come first.
    const QPoint after(50, 50);
    postInput(window, after, 'A');
    QVERIFY(QTest::qWaitFor([&] { return widget.presses.size() == 2 && widget.keys.size() == 2; }));
    QCOMPARE(widget.presses, (QList<QPoint>{before, after}));
    QCOMPARE(widget.keys, (QList<int>{Qt::Key_B, Qt::Key_A}));
}

QTEST_MAIN(TestWindowsInputQueue)
#include "tst_windows_input_queue.moc"
