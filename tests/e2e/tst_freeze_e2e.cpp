// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The real program in a real X server while its exchange blocks it: against a simulator that answers
// late and one that never answers, a relay click, a Refresh click and Return made during the freeze
// must send nothing and change no box, the pointer must show busy for the length of the exchange, and
// a click made after it must be sent as usual.
#include "device/relay_count.h"
#include "display_probe.h"
#include "panel_window.h"
#include "pixel_compare.h"
#include "sim_process.h"
#include "ui/form1.h"
#include "window_layout.h"
#include "x_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

const QString password = QStringLiteral("frost7");
constexpr int answerDelayMs = 3000;
constexpr int requestTimeoutMs = 10000;
// How long a request that should not come is waited for, once the exchange is over.
constexpr int quietMs = 1500;
// Desktops grey out a window that has not answered for this long and offer to kill it.
constexpr int unresponsiveMs = 5000;
constexpr int relayClicked = 2;
// On the window, in the Relays frame right of the last column of boxes: no control, the plain pointer.
constexpr QPoint restingPoint{490, 90};

// The simulator's relays carry the names the boxes start with, all off: an answer to Refresh leaves
// every box as it was, so any box that changes was changed by a replayed click.
QStringList placeholderModule() {
    QStringList arguments{QStringLiteral("--password"), password};
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        arguments << QStringLiteral("--name") << QStringLiteral("%1=").arg(relay) + placeholderCaption(relay);
    }
    return arguments;
}

const QRect statusLineRect = ui::windowPixelRect("statusLabel");

QStringList changedRelays(const QImage& before, const QImage& after) {
    QStringList changed;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        if (!samePixels(before, after, layout::relayBoxRect(relay))) {
            changed << QStringLiteral("relay %1").arg(relay);
        }
    }
    return changed;
}

// The simulator's sockets: its listening one and every connection it holds. In --hang mode it holds
// each connection it accepts and logs nothing, so this is how its requests are counted.
int openSockets(qint64 pid) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    int sockets = 0;
    for (const QString& name : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // A socket's link reads "socket:[inode]", which names no file.
        const QByteArray path = QFile::encodeName(descriptors.filePath(name));
        std::array<char, 64> link{};
        const ssize_t length = ::readlink(path.constData(), link.data(), link.size() - 1);
        if (length > 0 && QByteArrayView(link.data(), length).startsWith("socket:")) {
            ++sockets;
        }
    }
    return sockets;
}

// What the status line shows for a status word, drawn by a window of the same class on the same
// server with the same fonts.
QImage referenceWithStatus(const QString& status) {
    ui::Form1 reference;
    reference.setStatusText(status.toStdString());
    return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

enum class Module { answersLate, neverAnswers };

} // namespace

Q_DECLARE_METATYPE(Module)

class FreezeEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inputDuringTheExchangeIsDiscarded_data();
    void inputDuringTheExchangeIsDiscarded();

private:
    // True once the pointer looks as `wanted`, polled until the time is up.
    bool pointerBecomes(const DisplayProbe::Pointer& wanted, int timeoutMs);
    // Qt's plain arrow as this X server draws it, read over a window of this process's own. Read over the
    // panel instead, it would depend on whether the panel has yet caught up with the pointer's last
    // move (from a text field, say, whose pointer is another).
    std::optional<DisplayProbe::Pointer> plainArrow();
    // The window's pixels once its status line looks as in `expected`, polled until the time is up.
    std::optional<QImage> windowOnceStatusIs(const QString& windowId, const QImage& expected, int timeoutMs);

    std::unique_ptr<DisplayProbe> probe_;
};

void FreezeEndToEndTest::initTestCase() {
    QVERIFY2(xtools::available(QStringLiteral("xdotool")),
             "xdotool is missing: scripts/install-deps installs it");
    probe_ = std::make_unique<DisplayProbe>(qEnvironmentVariable("DISPLAY"));
    QVERIFY2(probe_->isOpen(), "cannot reach the X server or its XFIXES extension");
}

bool FreezeEndToEndTest::pointerBecomes(const DisplayProbe::Pointer& wanted, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (probe_->pointer() == wanted) {
            return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

std::optional<DisplayProbe::Pointer> FreezeEndToEndTest::plainArrow() {
    QWidget window;
    window.setCursor(Qt::ArrowCursor); // on the window from its creation, nothing to catch up with
    window.setGeometry(1100, 600, 120, 120);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !xtools::movePointer(window.geometry().center())) {
        return std::nullopt;
    }
    // The same image twice in a row, a little apart, is what the server settled on.
    std::optional<DisplayProbe::Pointer> last;
    const QDeadlineTimer deadline(requestTimeoutMs);
    do {
        QTest::qWait(50);
        const auto now = probe_->pointer();
        if (now && last && *now == *last) {
            return now;
        }
        last = now;
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<QImage> FreezeEndToEndTest::windowOnceStatusIs(const QString& windowId, const QImage& expected,
                                                             int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const auto shown = probe_->windowImage(windowId);
        if (shown && samePixels(*shown, expected, statusLineRect)) {
            return shown;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

void FreezeEndToEndTest::inputDuringTheExchangeIsDiscarded_data() {
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("status");
    // The pointer shows busy at least this long after the click: the exchange's own length.
    QTest::addColumn<int>("busyAtLeastMs");
    QTest::newRow("module answers after 3 s")
        << Module::answersLate << QStringLiteral("Success") << answerDelayMs - 200;
    // The client gives up after 4.5 s in all.
    QTest::newRow("module never answers") << Module::neverAnswers << QStringLiteral("Error") << 4300;
}

void FreezeEndToEndTest::inputDuringTheExchangeIsDiscarded() {
    QFETCH(Module, module);
    QFETCH(QString, status);
    QFETCH(int, busyAtLeastMs);
    const bool late = module == Module::answersLate;
    QStringList simArguments = placeholderModule();
    simArguments << (late ? QStringList{QStringLiteral("--delay-ms"), QString::number(answerDelayMs)}
                          : QStringList{QStringLiteral("--hang")});
    SimProcess sim(simArguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const int socketsAtStart = openSockets(sim.processId());
    // Requests the simulator has seen: logged when it answers late, held connections when it hangs.
    const std::function<int(int, int)> requestsSeen = [&](int atLeast, int timeoutMs) {
        if (late) {
            return static_cast<int>(sim.requestLog(atLeast, timeoutMs).size());
        }
        const QDeadlineTimer deadline(timeoutMs);
        int seen = 0;
        do {
            seen = openSockets(sim.processId()) - socketsAtStart;
            if (seen >= atLeast) {
                break;
            }
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return seen;
    };

    PanelWindow panel;
    QVERIFY2(panel.open(), qPrintable(panel.errorString()));
    QVERIFY(xtools::replaceFieldText(panel.centreOf("portTextBox"), sim.portText()));
    QVERIFY(xtools::replaceFieldText(panel.centreOf("passwordTextBox"), password));

    const auto plainPointer = plainArrow();
    QVERIFY2(plainPointer, "the X server does not show its pointer");
    QVERIFY(xtools::movePointer(panel.onScreen(restingPoint)));
    QVERIFY2(pointerBecomes(*plainPointer, requestTimeoutMs), "the pointer over the idle panel is no arrow");
    QVERIFY(xtools::movePointer(panel.offWindow()));
    const auto before =
        windowOnceStatusIs(panel.windowId(), referenceWithStatus(QString()), requestTimeoutMs);
    QVERIFY2(before, "cannot capture the window");

    QElapsedTimer sinceClick;
    QVERIFY(xtools::click(panel.centreOf("connectButton")));
    sinceClick.start();
    QCOMPARE(requestsSeen(1, requestTimeoutMs), 1);
    // The request is out, so the window is blocked now: the busy pointer must be on the server already.
    QVERIFY(xtools::movePointer(panel.onScreen(restingPoint)));
    const auto busyPointer = probe_->pointer();
    QVERIFY(busyPointer);
    QVERIFY2(!(*busyPointer == *plainPointer), "the pointer does not show busy during the exchange");

    // While the window is frozen: tick relay 2, press Refresh, press Return (the Refresh button has the
    // focus since the click).
    QVERIFY(xtools::click(panel.onScreen(layout::relayIndicatorPoint(relayClicked))));
    QVERIFY(xtools::click(panel.centreOf("connectButton")));
    QVERIFY(xtools::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(xtools::movePointer(panel.onScreen(restingPoint)));
    const qint64 inputDoneMs = sinceClick.elapsed();
    QVERIFY2(inputDoneMs < busyAtLeastMs,
             qPrintable(QStringLiteral("the input took until %1 ms, past the freeze").arg(inputDoneMs)));

    const bool afterwards = pointerBecomes(*plainPointer, unresponsiveMs + 2000);
    const qint64 releasedMs = sinceClick.elapsed();
    // Nothing of what was done during the freeze goes out: a replayed click would go out at once.
    QCOMPARE(requestsSeen(2, quietMs), 1);
    QVERIFY2(afterwards, "the pointer stays busy after the exchange");
    QVERIFY2(releasedMs >= busyAtLeastMs,
             qPrintable(QStringLiteral("the busy pointer went away after %1 ms").arg(releasedMs)));
    QVERIFY2(releasedMs < unresponsiveMs,
             qPrintable(QStringLiteral("the window was blocked for %1 ms").arg(releasedMs)));

    // And no box changes.
    QVERIFY(xtools::movePointer(panel.offWindow()));
    const auto shown = windowOnceStatusIs(panel.windowId(), referenceWithStatus(status),
                                          static_cast<int>(unresponsiveMs - releasedMs));
    QVERIFY2(shown, qPrintable(QStringLiteral("the status line does not read %1 within 5 s").arg(status)));
    shown->save(artifactPath(QStringLiteral("freeze-%1.png").arg(late ? "late" : "silent")));
    const QStringList changed = changedRelays(*before, *shown);
    QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("changed: ") + changed.join(QStringLiteral(", "))));

    // A click made after the exchange is the user's next click.
    QVERIFY(xtools::click(panel.onScreen(layout::relayIndicatorPoint(relayClicked))));
    QCOMPARE(requestsSeen(2, requestTimeoutMs), 2);
    if (late) {
        QCOMPARE(sim.requestLog().last(),
                 QStringLiteral("GET /current_state.xml?pw=%1&Relay%2=1").arg(password).arg(relayClicked));
    }
}

QTEST_MAIN(FreezeEndToEndTest)

#include "tst_freeze_e2e.moc"
