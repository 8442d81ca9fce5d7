// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// A few rows of the fault matrix end to end through the real window on the offscreen platform: the
// Refresh button pressed with the mouse, the status label and the relay boxes read back by name, and
// then a Refresh and a relay click against the simulator that must work.
#include "client_probes.h"
#include "fault_script.h"
#include "good_module.h"
#include "http_answers.h"
#include "loopback_client.h"
#include "panel_lines.h"
#include "relay_box_object_name.h"
#include "sim_process.h"
#include "state_documents.h"
#include "ui/form1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>
#include <optional>

using faults::RelayFaces;
using faults::Script;
using namespace std::chrono_literals;

namespace {

// Allowance on top of the client's total limit, since the measured time also covers the mouse
// events and the window's own work.
constexpr qint64 slackMs = 1500;

// Looks the control up by type and object name. A missing name, or one on a control of another
// type, ends the whole run through qFatal, so callers use the result without a null check.
template <typename Control> Control* control(ui::Form1& form, const QString& name) {
    auto* found = form.findChild<Control*>(name);
    if (found == nullptr) {
        qFatal("Form1 has no control named %s", qPrintable(name));
    }
    return found;
}

QCheckBox* relayBox(ui::Form1& form, int relay) {
    return control<QCheckBox>(form, support::relayBoxObjectName(relay));
}

QString statusText(ui::Form1& form) {
    return control<QLabel>(form, QStringLiteral("statusLabel"))->text();
}

// Only fills in the three fields; no exchange starts until Refresh or a relay box is clicked.
void aimAt(ui::Form1& form, const std::string& port) {
    control<QLineEdit>(form, QStringLiteral("ipTextBox"))->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form, QStringLiteral("portTextBox"))->setText(QString::fromStdString(port));
    control<QLineEdit>(form, QStringLiteral("passwordTextBox"))->setText(faults::modulePassword);
}

// The test reads the label and boxes as soon as this returns, with no wait, so the exchange has to
// finish inside the click.
void pressRefresh(ui::Form1& form) {
    QTest::mouseClick(control<QPushButton>(form, QStringLiteral("connectButton")), Qt::LeftButton);
}

// A user's click on the box's check mark.
void clickRelay(ui::Form1& form, int relay) {
    QCheckBox* box = relayBox(form, relay);
    QStyleOptionButton option;
    // The option takes the box's geometry and state, from which the style works out where the
    // check mark is. Without a position, mouseClick would aim at the widget's centre, which in a
    // wide box can miss the part that reacts.
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

int valueOf(Qt::CheckState state) {
    switch (state) {
    case Qt::Unchecked:
        return panel::checkClear;
    case Qt::Checked:
        return panel::checkChecked;
    case Qt::PartiallyChecked:
        return panel::checkGrayed;
    }
    // Reached only by a value outside the three enumerators.
    return -1;
}

QStringList panelLines(ui::Form1& form) {
    QStringList lines;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const QCheckBox* box = relayBox(form, relay);
        // Qt shows "&&" in a caption as one ampersand, so a box holding "A && B" is compared as "A
        // & B".
        const QString caption = box->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        lines << faults::relayLine(relay, caption.toStdU32String(), valueOf(box->checkState()));
    }
    return lines;
}

// `before` with relays 1 … applied replaced by the document's.
QStringList expectedLines(QStringList before, const RelayFaces& document, int applied) {
    // Relay 1 sits at index 0 of both lists. With applied 0 the loop does not run and the lines
    // come back as they were.
    for (int relay = 1; relay <= applied; ++relay) {
        const auto& face = document.at(static_cast<std::size_t>(relay - 1));
        before[relay - 1] = faults::relayLine(relay, face.name, face.state);
    }
    return before;
}

} // namespace

class WindowFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refreshThroughTheWindow_data();
    void refreshThroughTheWindow();

private:
    device::CurlGlobal curl_;
    // Started in init() and dropped in cleanup(), so it is set only while a row runs.
    std::unique_ptr<SimProcess> module_;
};

void WindowFaultsTest::initTestCase() {
    QVERIFY(curl_.ok());
}

// A fresh module for every row, since the rows switch its relays.
void WindowFaultsTest::init() {
    module_ = std::make_unique<SimProcess>(faults::moduleArguments());
    QVERIFY2(module_->start(), qPrintable(module_->errorString()));
}

// Qt Test calls this after a failed row too, so no module is carried into the next one.
void WindowFaultsTest::cleanup() {
    module_.reset();
}

// appliedRelays counts from relay 1 how many boxes must show the document after the faulty
// exchange; at 0 the document column has no effect.
void WindowFaultsTest::refreshThroughTheWindow_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("status");
    QTest::addColumn<RelayFaces>("document");
    QTest::addColumn<int>("appliedRelays");

    using faults::answer;
    // The ü is one byte in ISO-8859-1 but two in UTF-8, so the captions show whether the declared
    // charset was followed.
    const RelayFaces kitchen = faults::numberedRelays(U"Küche ");
    const std::string document = faults::utf8(faults::stateDocument(kitchen));
    const auto replying = [](std::string bytes) { return Script{true, {faults::Send{std::move(bytes)}}}; };

    // No peer is made for this row, so its empty script is never run.
    QTest::newRow("connection refused") << false << Script{} << QStringLiteral("Error") << kitchen << 0;
    // The head promises 100 body bytes and none follow, so the answer can never be complete.
    QTest::newRow("headers, then stall")
        << true
        << Script{true,
                  {faults::Send{faults::responseHead("HTTP/1.1 200 OK",
                                                     {"Content-Type: text/xml", "Content-Length: 100"})},
                   faults::Pause{5000ms}}}
        << QStringLiteral("Error") << kitchen << 0;
    // Content-Length gives the full size but half is sent: of 1000 bytes, 500 arrive. No relay
    // from that half may reach the panel.
    QTest::newRow("closed in the middle of the body")
        << true
        << replying(faults::responseHead(
                        "HTTP/1.1 200 OK",
                        {"Content-Type: text/xml", "Content-Length: " + std::to_string(document.size())}) +
                    document.substr(0, document.size() / 2))
        << QStringLiteral("Error") << kitchen << 0;
    // The scan reads the text from character 5 to the first "</" as relay 1's name, but finds no
    // number for its state: relay 1 keeps its placeholder.
    QTest::newRow("500 with an HTML page")
        << true
        << replying(answer("HTTP/1.1 500 Internal Server Error", "text/html",
                           "<html><body>Not here</body></html>"))
        << QStringLiteral("Error") << kitchen << 0;
    QTest::newRow("state document in ISO-8859-1")
        << true
        << replying(answer("HTTP/1.1 200 OK", "text/xml; charset=iso-8859-1",
                           faults::latin1(faults::stateDocument(kitchen))))
        << QStringLiteral("Success") << kitchen << int{device::relayCount};
}

void WindowFaultsTest::refreshThroughTheWindow() {
    QFETCH(bool, listening);
    QFETCH(Script, script);
    QFETCH(QString, status);
    QFETCH(RelayFaces, document);
    QFETCH(int, appliedRelays);

    // Declared before the form, whose client holds its address, so that it is destroyed after it.
    CountingObserver handles;
    ui::Form1 form(device::HttpClient(quickLimits, &handles));
    form.raiseLoad();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    std::optional<faults::ScriptedPeer> peer;
    const support::ClosedPort closed;
    if (listening) {
        peer.emplace(script);
        QVERIFY(peer->listening());
        aimAt(form, peer->portText());
    } else {
        QVERIFY(closed.port() != 0);
        aimAt(form, std::to_string(closed.port()));
    }
    // Taken before the press, as the baseline for both comparisons below.
    const QStringList before = panelLines(form);

    QElapsedTimer clock;
    clock.start();
    pressRefresh(form);
    const qint64 elapsedMs = clock.elapsed();

    QVERIFY2(elapsedMs < quickLimits.totalTimeout.count() + slackMs, qPrintable(QString::number(elapsedMs)));
    QCOMPARE(statusText(form), status);
    QCOMPARE(panelLines(form), expectedLines(before, document, appliedRelays));
    if (peer) {
        // One press makes one request: a failed exchange is not retried.
        QCOMPARE(peer->requestLines().size(), std::size_t{1});
    }
    peer.reset();

    // The same window against the working module: Refresh, then the user ticks relay 5.
    aimAt(form, module_->portText().toStdString());
    pressRefresh(form);
    QCOMPARE(statusText(form), QStringLiteral("Success"));
    QCOMPARE(panelLines(form), expectedLines(before, faults::moduleRelays(), device::relayCount));

    // The click toggles the box, so it must start unticked for the request to carry Relay5=1.
    QVERIFY(!relayBox(form, 5)->isChecked());
    clickRelay(form, 5);
    QCOMPARE(statusText(form), QStringLiteral("Success"));
    QVERIFY(relayBox(form, 5)->isChecked());
    const QString stateQuery = QStringLiteral("GET /current_state.xml?pw=%1&").arg(faults::modulePassword);
    QCOMPARE(module_->requestLog(2), (QStringList{stateQuery, stateQuery + QStringLiteral("Relay5=1")}));
    // Three exchanges: the faulty one, the Refresh and the relay click. The form still exists
    // here, so each handle was released without waiting for the window to go.
    QCOMPARE(handles.created, 3);
    QCOMPARE(handles.released, 3);
}

// Widgets need the QApplication that this macro creates; the guiless variant has none.
QTEST_MAIN(WindowFaultsTest)
#include "tst_window_faults.moc"
