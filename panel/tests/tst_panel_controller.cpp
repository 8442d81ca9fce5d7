// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "document_text.h"
#include "fake_panel_view.h"
#include "loopback_client.h"
#include "panel/panel_controller.h"
#include "sim/base/state_document.h"
#include "sim_process.h"

#include <QTest>
#include <array>
#include <stdexcept>

using panel::PanelController;

namespace {

const QString password = QStringLiteral("abcde");
const QString stateQueryTarget = QStringLiteral("GET /current_state.xml?pw=abcde&");

// The simulator serves its default names.
std::u32string expectedName(int relay) {
    return support::codePoints(sim::defaultRelayNames().at(static_cast<std::size_t>(relay - 1)));
}

// A state document in the module's shape, relays named "Doc N" so that they differ from the
// simulator's: relays 1 … 16, each with its name and the given state text.
std::u32string document(const std::vector<std::u32string>& states) {
    std::array<sim::RelayText, sim::relayCount> relays;
    for (std::size_t i = 0; i < relays.size(); ++i) {
        relays.at(i) = sim::RelayText{"Doc " + std::to_string(i + 1), support::utf8(states.at(i))};
    }
    return support::codePoints(sim::stateDocument(relays));
}

std::vector<std::u32string> allStates(const std::u32string& state) {
    return std::vector<std::u32string>(16, state);
}

// Writes down each notice with the number of status writes the view held at that moment, so a test
// sees where the exchange's own writes fall.
class RecordingObserver : public panel::ExchangeObserver {
public:
    explicit RecordingObserver(const FakePanelView& view)
        : view_(view) {}

    void exchangeStarted() override {
        notices << QStringLiteral("started %1").arg(view_.statusWrites.size());
        if (throwOnStart) {
            throw std::runtime_error("observer refuses");
        }
    }
    void exchangeEnded() noexcept override {
        notices << QStringLiteral("ended %1").arg(view_.statusWrites.size());
    }

    QStringList notices;
    bool throwOnStart = false;

private:
    const FakePanelView& view_;
};

// A view whose settings cannot be read: the exchange fails before anything is sent.
class UnreadableView : public FakePanelView {
public:
    [[nodiscard]] std::string ipText() const override { throw std::runtime_error("no address"); }
};

enum class Trigger { refresh, relayClick };

} // namespace

Q_DECLARE_METATYPE(Trigger)

class TestPanelController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void refreshAppliesTheWholeDocument();
    void refreshTwiceSendsTwoIdenticalQueries();
    void refreshAgainstAnUnreachableModuleChangesNoBox();
    void updatePassStopsAtTheFirstFailure_data();
    void updatePassStopsAtTheFirstFailure();
    void clicksRaisedByThePassSendNothing();
    void clickBeforeLoadSendsNothing();
    void userClickSendsTheRelayCommand_data();
    void userClickSendsTheRelayCommand();
    void failedSwitchKeepsTheUsersChoice();
    void answerToASwitchOverwritesEveryBox();
    void relayCommandText_data();
    void relayCommandText();
    void everyExchangeIsBracketedForTheObserver_data();
    void everyExchangeIsBracketedForTheObserver();
    void observerThatRefusesStopsTheExchange();

private:
    void switchEveryRelayOff();
    void connectToSimulator();

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<FakePanelView> view_;
    std::unique_ptr<RecordingObserver> observer_;
    std::unique_ptr<PanelController> controller_;
};

// One simulator serves the whole class; each test finds it with every relay off and an empty log.
void TestPanelController::initTestCase() {
    sim_ = std::make_unique<SimProcess>(QStringList{"--password", password});
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
}

void TestPanelController::init() {
    switchEveryRelayOff();
    view_ = std::make_unique<FakePanelView>();
    observer_ = std::make_unique<RecordingObserver>(*view_);
    controller_ = std::make_unique<PanelController>(*view_, device::HttpClient{}, observer_.get());
    view_->connect(*controller_);
    connectToSimulator();
}

void TestPanelController::cleanup() {
    controller_.reset();
    observer_.reset();
    view_.reset();
}

void TestPanelController::cleanupTestCase() {
    sim_.reset();
}

// Through the module's own command, so that the simulator is left as a fresh one starts.
void TestPanelController::switchEveryRelayOff() {
    // The test before has had its answers, so every request it made is logged by now.
    sim_->clearRequestLog();
    std::string commands;
    for (panel::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        commands += (relay == device::firstRelay ? "" : "&") + panel::relayCommand(relay, panel::checkClear);
    }
    const auto answer =
        device::HttpClient{}.get("http://127.0.0.1:" + sim_->portText().toStdString() +
                                 "/current_state.xml?pw=" + password.toStdString() + "&" + commands);
    QVERIFY2(answer.has_value(), "the simulator did not answer the reset");
    QCOMPARE(sim_->requestLog(1).size(), 1);
    sim_->clearRequestLog();
}

void TestPanelController::connectToSimulator() {
    view_->port = sim_->portText().toStdString();
    view_->password = password.toStdString();
}

void TestPanelController::refreshAppliesTheWholeDocument() {
    controller_->onLoad();
    controller_->onConnectButtonClick();

    QCOMPARE(view_->statusWrites, std::vector<std::string>{"Success"});
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QCOMPARE(view_->box(relay).caption, expectedName(relay));
        QCOMPARE(view_->box(relay).state, panel::checkClear);
    }
    QCOMPARE(sim_->requestLog(1), QStringList{stateQueryTarget});
    QVERIFY(controller_->userClick());
}

void TestPanelController::refreshTwiceSendsTwoIdenticalQueries() {
    controller_->onLoad();
    controller_->onConnectButtonClick();
    controller_->onConnectButtonClick();
    QCOMPARE(sim_->requestLog(2), (QStringList{stateQueryTarget, stateQueryTarget}));
    QCOMPARE(view_->status(), "Success");
}

void TestPanelController::refreshAgainstAnUnreachableModuleChangesNoBox() {
    const support::ClosedPort closed;
    QVERIFY(closed.port() != 0);
    view_->port = std::to_string(closed.port());
    const auto before = view_->faces();

    controller_->onLoad();
    controller_->onConnectButtonClick();

    // The request reports the failure, then the pass over the empty text reports it again.
    QCOMPARE(view_->statusWrites, (std::vector<std::string>{"Error", "Error"}));
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QCOMPARE(view_->box(relay).caption, before.at(static_cast<std::size_t>(relay - 1)).name);
        QCOMPARE(view_->box(relay).state, panel::checkClear);
    }
    QVERIFY(controller_->userClick());
}

void TestPanelController::updatePassStopsAtTheFirstFailure_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lastApplied"); // relays 1 … this one carry the document's names and states
    QTest::addColumn<bool>("fails");

    auto states = allStates(U"1");
    QTest::newRow("complete") << QString::fromStdU32String(document(states)) << int{device::lastRelay}
                              << false;

    auto grayed = allStates(U"2");
    QTest::newRow("grayed is a state")
        << QString::fromStdU32String(document(grayed)) << int{device::lastRelay} << false;

    // A relay is written whole or not at all: the relay where the pass fails keeps its old caption.
    auto wordAtNine = states;
    wordAtNine[8] = U"on";
    QTest::newRow("word as relay 9's state") << QString::fromStdU32String(document(wordAtNine)) << 8 << true;

    auto threeAtFour = states;
    threeAtFour[3] = U"3";
    QTest::newRow("box refuses 3 at relay 4")
        << QString::fromStdU32String(document(threeAtFour)) << 3 << true;

    auto negativeAtOne = states;
    negativeAtOne[0] = U"-1";
    QTest::newRow("box refuses -1 at relay 1")
        << QString::fromStdU32String(document(negativeAtOne)) << 0 << true;

    QTest::newRow("empty text") << QString() << 0 << true;

    // The scan finds a "name" in an error page (from character 5 to the first "</"), but no state.
    QTest::newRow("HTML error page")
        << QStringLiteral("<!DOCTYPE html>\n<html><head><title>401 Unauthorized</title></head><body><h1>"
                          "401 Unauthorized</h1></body></html>\n")
        << 0 << true;

    const std::u32string full = document(states);
    const std::u32string cutAfterThirdState =
        full.substr(0, full.find(U"<State>1", full.find(U"<Relay3>")) + 8);
    QTest::newRow("document ends after relay 3's state digit")
        << QString::fromStdU32String(cutAfterThirdState) << 2 << true;
}

void TestPanelController::updatePassStopsAtTheFirstFailure() {
    QFETCH(QString, text);
    QFETCH(int, lastApplied);
    QFETCH(bool, fails);

    controller_->onLoad();
    view_->statusWrites = {"Success"};
    const auto before = view_->faces();

    controller_->updateValues(text);

    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const auto& box = view_->box(relay);
        const auto& old = before.at(static_cast<std::size_t>(relay - 1));
        if (relay > lastApplied) {
            QCOMPARE(box.caption, old.name);
            QCOMPARE(box.state, old.state);
        } else {
            QCOMPARE(box.caption, U"Doc " + QString::number(relay).toStdU32String());
            QVERIFY2(box.state != old.state,
                     qPrintable(QStringLiteral("relay %1 kept its state").arg(relay)));
        }
    }
    QCOMPARE(view_->status(), fails ? "Error" : "Success");
    QVERIFY(controller_->userClick());
    QCOMPARE(sim_->requestLog(), QStringList{});
}

void TestPanelController::clicksRaisedByThePassSendNothing() {
    controller_->onLoad();
    controller_->updateValues(QString::fromStdU32String(document(allStates(U"1"))));

    int raised = 0;
    for (const auto& box : view_->boxes) {
        raised += box.clicksRaised;
    }
    QCOMPARE(raised, int{device::relayCount});
    QCOMPARE(sim_->requestLog(0, 300), QStringList{});
    QCOMPARE(observer_->notices, QStringList{});
    QVERIFY(controller_->userClick());

    // After the pass the user's own click is acted on again.
    QVERIFY(view_->box(3).setValue(panel::checkClear));
    QCOMPARE(sim_->requestLog(1), QStringList{stateQueryTarget + "Relay3=0"});
    QCOMPARE(observer_->notices, (QStringList{"started 0", "ended 1"}));
}

void TestPanelController::clickBeforeLoadSendsNothing() {
    QVERIFY(!controller_->userClick());
    QVERIFY(view_->box(5).setValue(panel::checkChecked));
    QCOMPARE(view_->statusWrites, std::vector<std::string>{});
    QCOMPARE(sim_->requestLog(0, 300), QStringList{});
    QCOMPARE(observer_->notices, QStringList{});
}

void TestPanelController::userClickSendsTheRelayCommand_data() {
    QTest::addColumn<int>("relay");
    QTest::addColumn<int>("newValue");
    QTest::addColumn<QString>("command");

    QTest::newRow("tick relay 7") << 7 << 1 << "Relay7=1";
    QTest::newRow("tick relay 12") << 12 << 1 << "Relay12=1";
    QTest::newRow("tick relay 1") << 1 << 1 << "Relay1=1";
    QTest::newRow("clear relay 16") << 16 << 0 << "Relay16=0";
}

void TestPanelController::userClickSendsTheRelayCommand() {
    QFETCH(int, relay);
    QFETCH(int, newValue);
    QFETCH(QString, command);

    controller_->onLoad();
    if (newValue == 0) {
        // Switch the relay on first, so that clearing it is a change the module can show.
        QVERIFY(view_->box(relay).setValue(panel::checkChecked));
        sim_->requestLog(1);
        sim_->clearRequestLog();
    }
    view_->statusWrites.clear();

    QVERIFY(view_->box(relay).setValue(static_cast<panel::CheckState>(newValue)));

    QCOMPARE(sim_->requestLog(1), QStringList{stateQueryTarget + command});
    QCOMPARE(view_->statusWrites, std::vector<std::string>{"Success"});
    for (int other = device::firstRelay; other <= device::lastRelay; ++other) {
        QCOMPARE(view_->box(other).caption, expectedName(other));
        QCOMPARE(view_->box(other).state, other == relay ? newValue : 0);
    }
    QVERIFY(controller_->userClick());
    QCOMPARE(sim_->requestLog(0, 300).size(), 1);
}

void TestPanelController::failedSwitchKeepsTheUsersChoice() {
    const support::ClosedPort closed;
    QVERIFY(closed.port() != 0);
    view_->port = std::to_string(closed.port());
    controller_->onLoad();

    QVERIFY(view_->box(2).setValue(panel::checkChecked));

    QCOMPARE(view_->box(2).state, panel::checkChecked);
    QCOMPARE(view_->status(), "Error");
    QVERIFY(controller_->userClick());
}

void TestPanelController::answerToASwitchOverwritesEveryBox() {
    // A grayed box that the user clears sends the value it then holds, and the module's answer puts
    // every box back to the module's own state.
    controller_->onLoad();
    controller_->updateValues(QString::fromStdU32String(document(allStates(U"2"))));
    QCOMPARE(view_->box(6).state, panel::checkGrayed);

    QVERIFY(view_->box(6).setValue(panel::checkClear));

    QCOMPARE(sim_->requestLog(1), QStringList{stateQueryTarget + "Relay6=0"});
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QCOMPARE(view_->box(relay).state, panel::checkClear);
        QCOMPARE(view_->box(relay).caption, expectedName(relay));
    }
    QCOMPARE(view_->status(), "Success");
}

void TestPanelController::relayCommandText_data() {
    QTest::addColumn<int>("relay");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relay 5 on") << 5 << 1 << "Relay5=1";
    QTest::newRow("relay 10 off") << 10 << 0 << "Relay10=0";
    QTest::newRow("relay 16 grayed") << 16 << 2 << "Relay16=2";
}

void TestPanelController::relayCommandText() {
    QFETCH(int, relay);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(panel::relayCommand(static_cast<panel::RelayIndex>(relay),
                                                        static_cast<panel::CheckState>(value))),
             expected);
}

void TestPanelController::everyExchangeIsBracketedForTheObserver_data() {
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("notices");  // with the status writes made by then
    QTest::addColumn<QStringList>("statuses"); // all status writes, in order
    QTest::addColumn<int>("requests");         // as the simulator logs them
    const QStringList success{"Success"};
    // The request's "Error" and the update pass's "Error" both fall inside the exchange.
    QTest::newRow("Refresh answered")
        << Trigger::refresh << true << true << QStringList{"started 0", "ended 1"} << success << 1;
    QTest::newRow("Refresh unreachable")
        << Trigger::refresh << false << true << QStringList{"started 0", "ended 2"}
        << QStringList{"Error", "Error"} << 0;
    QTest::newRow("relay click answered")
        << Trigger::relayClick << true << true << QStringList{"started 0", "ended 1"} << success << 1;
    // The window is told the exchange is over before the failure is shown.
    QTest::newRow("settings unreadable") << Trigger::refresh << true << false
                                         << QStringList{"started 0", "ended 0"} << QStringList{"Error"} << 0;
}

void TestPanelController::everyExchangeIsBracketedForTheObserver() {
    QFETCH(Trigger, trigger);
    QFETCH(bool, reachable);
    QFETCH(bool, readable);
    QFETCH(QStringList, notices);
    QFETCH(QStringList, statuses);
    QFETCH(int, requests);
    std::unique_ptr<FakePanelView> view =
        readable ? std::make_unique<FakePanelView>() : std::make_unique<UnreadableView>();
    const support::ClosedPort closed;
    QVERIFY(closed.port() != 0);
    view->port = reachable ? sim_->portText().toStdString() : std::to_string(closed.port());
    view->password = password.toStdString();
    RecordingObserver observer(*view);
    PanelController controller(*view, device::HttpClient{}, &observer);
    view->connect(controller);
    // The module has relay 3 off: an answer clears this box, and that Click inside the exchange is
    // no exchange of its own.
    QVERIFY(view->box(3).setValue(panel::checkChecked));
    controller.onLoad();

    if (trigger == Trigger::refresh) {
        controller.onConnectButtonClick();
    } else {
        QVERIFY(view->box(7).setValue(panel::checkChecked));
    }

    QCOMPARE(observer.notices, notices);
    QStringList written;
    for (const std::string& status : view->statusWrites) {
        written << QString::fromStdString(status);
    }
    QCOMPARE(written, statuses);
    // Half a second more for a request that should not come.
    QCOMPARE(sim_->requestLog(requests + 1, 500).size(), requests);
}

void TestPanelController::observerThatRefusesStopsTheExchange() {
    observer_->throwOnStart = true;
    controller_->onLoad();

    controller_->onConnectButtonClick();

    QCOMPARE(observer_->notices, QStringList{"started 0"});
    QCOMPARE(view_->statusWrites, std::vector<std::string>{"Error"});
    QCOMPARE(sim_->requestLog(0, 300), QStringList{});
    QVERIFY(controller_->userClick());
}

QTEST_GUILESS_MAIN(TestPanelController)
#include "tst_panel_controller.moc"
