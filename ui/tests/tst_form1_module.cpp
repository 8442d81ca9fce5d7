// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "drawn_text.h"
#include "relay_box_object_name.h"
#include "request_probe.h"
#include "sim/base/state_document.h"
#include "sim_process.h"
#include "ui/form1.h"
#include "ui/relay_check_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <array>
#include <memory>

namespace {

const QString password = QStringLiteral("kq7zv");
const QString stateQuery = QStringLiteral("GET /current_state.xml?pw=kq7zv&");

// The module: the simulator's default names but relay 9's, which holds an "&" that the document
// carries as "&amp;" and the panel shows as it stands; four relays on.
constexpr int ampersandRelay = 9;
constexpr std::array<bool, device::relayCount> moduleOn{false, false, true, false, false, false, false, true,
                                                        false, false, true, false, false, false, false, true};

bool startsOn(int relay) {
    return moduleOn.at(static_cast<std::size_t>(relay - 1));
}

// As the panel shows it: the document's text, entities and all.
QString shownName(int relay) {
    if (relay == ampersandRelay) {
        return QStringLiteral("R&amp;D Lab");
    }
    return QString::fromStdString(sim::defaultRelayNames().at(static_cast<std::size_t>(relay - 1)));
}

QStringList moduleArguments() {
    QStringList arguments{QStringLiteral("--password"), password, QStringLiteral("--name"),
                          QStringLiteral("%1=R&D Lab").arg(ampersandRelay)};
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        arguments << QStringLiteral("--state")
                  << QStringLiteral("%1=%2").arg(relay).arg(startsOn(relay) ? 1 : 0);
    }
    return arguments;
}

enum class Input { mouse, spaceKey };

void typeInto(ui::Form1& form, const char* field, const QString& text) {
    auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(field));
    QVERIFY(edit != nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
}

void aimAt(ui::Form1& form, const QString& port) {
    typeInto(form, "ipTextBox", QStringLiteral("127.0.0.1"));
    typeInto(form, "portTextBox", port);
    typeInto(form, "passwordTextBox", password);
}

QCheckBox* box(ui::Form1& form, int relay) {
    return form.findChild<QCheckBox*>(support::relayBoxObjectName(relay));
}

QString status(ui::Form1& form) {
    return form.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
}

void pressRefresh(ui::Form1& form) {
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("connectButton")), Qt::LeftButton);
}

void userClick(QCheckBox* target, Input input) {
    if (input == Input::mouse) {
        QStyleOptionButton option;
        option.initFrom(target);
        const QRect indicator =
            target->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, indicator.center());
    } else {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Space);
    }
}

// The captions and check marks of all 16 boxes, one line per relay, for comparing whole panels.
QStringList panelState(ui::Form1& form) {
    QStringList lines;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const QCheckBox* b = box(form, relay);
        lines << QStringLiteral("%1 %2 %3").arg(relay).arg(drawnText(b->text())).arg(int(b->checkState()));
    }
    return lines;
}

// The panel showing the module's relays, with relay `switched` (if any) in the state `switchedTo`.
QStringList moduleState(int switched = 0, bool switchedTo = false) {
    QStringList lines;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const bool on = relay == switched ? switchedTo : startsOn(relay);
        const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
        lines << QStringLiteral("%1 %2 %3").arg(relay).arg(shownName(relay)).arg(int(state));
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Input)

class TestForm1Module : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void refreshShowsTheModulesRelays();
    void userSwitchSendsTheRelayCommand_data();
    void userSwitchSendsTheRelayCommand();
    void unreachableModuleLeavesTheBoxes_data();
    void unreachableModuleLeavesTheBoxes();
    void wrongPasswordShowsError();

private:
    // The requests the module has logged, once `count` have come or 3 s have passed.
    QStringList requests(int count) { return sim_->requestLog(count, 3000); }
    // The requests logged, after half a second for one more than `count` to turn up.
    QStringList settledRequests(int count) { return sim_->requestLog(count + 1, 500); }

    std::unique_ptr<SimProcess> sim_;
};

void TestForm1Module::init() {
    sim_ = std::make_unique<SimProcess>(moduleArguments());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
}

void TestForm1Module::cleanup() {
    sim_.reset();
}

void TestForm1Module::refreshShowsTheModulesRelays() {
    ui::Form1 form;
    form.raiseLoad();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    aimAt(form, sim_->portText());
    // The pass turns relay 3 on: its Click comes, and must not become a command.
    QSignalSpy relay3Clicks(box(form, 3), ui::stateChangedSignal);

    pressRefresh(form);

    QCOMPARE(status(form), QStringLiteral("Success"));
    QCOMPARE(panelState(form), moduleState());
    QCOMPARE(relay3Clicks.size(), 1);
    QCOMPARE(requests(1), QStringList{stateQuery});
    QCOMPARE(settledRequests(1), QStringList{stateQuery}); // and nothing after it
}

void TestForm1Module::userSwitchSendsTheRelayCommand_data() {
    QTest::addColumn<int>("relay");
    QTest::addColumn<bool>("refreshFirst");
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("nowOn");
    // Without a Refresh first, the boxes still hold their placeholders: the answer replaces them all.
    QTest::newRow("tick relay 7") << 7 << false << Input::mouse << QStringLiteral("Relay7=1") << true;
    QTest::newRow("tick relay 2 with Space")
        << 2 << false << Input::spaceKey << QStringLiteral("Relay2=1") << true;
    QTest::newRow("tick relay 12") << 12 << true << Input::mouse << QStringLiteral("Relay12=1") << true;
    QTest::newRow("clear relay 16") << 16 << true << Input::mouse << QStringLiteral("Relay16=0") << false;
    QTest::newRow("clear relay 3 with Space")
        << 3 << true << Input::spaceKey << QStringLiteral("Relay3=0") << false;
}

void TestForm1Module::userSwitchSendsTheRelayCommand() {
    QFETCH(int, relay);
    QFETCH(bool, refreshFirst);
    QFETCH(Input, input);
    QFETCH(QString, command);
    QFETCH(bool, nowOn);
    ui::Form1 form;
    form.raiseLoad();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    aimAt(form, sim_->portText());
    if (refreshFirst) {
        pressRefresh(form);
        QCOMPARE(panelState(form), moduleState());
        QCOMPARE(requests(1).size(), 1);
        sim_->clearRequestLog();
    }

    userClick(box(form, relay), input);

    QCOMPARE(requests(1), QStringList{stateQuery + command});
    QCOMPARE(status(form), QStringLiteral("Success"));
    QCOMPARE(panelState(form), moduleState(relay, nowOn));
    QCOMPARE(settledRequests(1).size(), 1);
}

void TestForm1Module::unreachableModuleLeavesTheBoxes_data() {
    QTest::addColumn<int>("clickedRelay"); // 0: press Refresh
    QTest::newRow("Refresh") << 0;
    QTest::newRow("tick relay 2") << 2;
}

void TestForm1Module::unreachableModuleLeavesTheBoxes() {
    QFETCH(int, clickedRelay);
    ui::Form1 form;
    form.raiseLoad();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    aimAt(form, sim_->portText());
    pressRefresh(form);
    QCOMPARE(status(form), QStringLiteral("Success"));
    const QStringList before = panelState(form);
    QCOMPARE(requests(1).size(), 1);

    const support::ClosedPort closed;
    typeInto(form, "portTextBox", portText(closed));
    if (clickedRelay == 0) {
        pressRefresh(form);
    } else {
        userClick(box(form, clickedRelay), Input::mouse);
    }

    QCOMPARE(status(form), QStringLiteral("Error"));
    // The clicked box keeps the user's choice although the module never heard of it.
    QStringList expected = before;
    if (clickedRelay != 0) {
        const bool wasOn = startsOn(clickedRelay);
        expected = moduleState(clickedRelay, !wasOn);
    }
    QCOMPARE(panelState(form), expected);
    QCOMPARE(settledRequests(1).size(), 1);
}

void TestForm1Module::wrongPasswordShowsError() {
    ui::Form1 form;
    form.raiseLoad();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    aimAt(form, sim_->portText());
    typeInto(form, "passwordTextBox", QStringLiteral("wrong"));
    const QStringList before = panelState(form);

    pressRefresh(form);

    // The module refuses with an error page, which holds no relay markers: the scan reads a "name"
    // for relay 1 from the page's markup but finds no state, so not even relay 1 changes.
    QCOMPARE(requests(1), QStringList{QStringLiteral("GET /current_state.xml?pw=wrong&")});
    QCOMPARE(status(form), QStringLiteral("Error"));
    QCOMPARE(panelState(form), before);
}

QTEST_MAIN(TestForm1Module)
#include "tst_form1_module.moc"
