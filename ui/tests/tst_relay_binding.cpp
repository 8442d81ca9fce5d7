// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "drawn_text.h"
#include "panel/relay_box_name.h"
#include "relay_box_object_name.h"
#include "request_probe.h"
#include "ui/form1.h"
#include "ui/relay_check_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <array>

namespace {

enum class Input { mouse, spaceKey };

// A window whose requests are counted and can reach nothing: each one ends in "Error" at once.
struct Panel {
    // The order of these members matters: the form is built with a client that refers to the
    // counter, so the counter must be constructed before the form and destroyed after it. The
    // closed port likewise lasts as long as the form that is aimed at it.
    support::ClosedPort closed;
    HandleCounter counter;
    ui::Form1 form{countingClient(counter)};

    // The port field starts with a default text, and keyClicks() adds to what is there, so the
    // field is cleared first.
    Panel() {
        auto* port = form.findChild<QLineEdit*>(QStringLiteral("portTextBox"));
        port->clear();
        QTest::keyClicks(port, portText(closed));
    }

    // box(), relayBox() and captionBox() reach the same widget through different types: Qt's check
    // box for clicks and state, the panel's interface for value writes, and the concrete class for
    // setCaptionText().
    QCheckBox* box(int relay) { return form.findChild<QCheckBox*>(support::relayBoxObjectName(relay)); }
    panel::RelayBox* relayBox(int relay) {
        return form.findRelayBox(panel::relayBoxName(static_cast<panel::RelayIndex>(relay)));
    }
    ui::RelayCheckBox* captionBox(int relay) {
        return form.findChild<ui::RelayCheckBox*>(support::relayBoxObjectName(relay));
    }
    QString status() { return form.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(); }
    // Returns the result instead of checking it here, because QVERIFY contains a plain return and
    // so fits only void functions. The caller verifies it before it sends clicks.
    bool show() {
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    }
};

// Sets a box's state as the update pass does, before Load so that nothing is sent.
void preset(panel::RelayBox& box, panel::CheckState value) {
    // A failure here is recorded, but QVERIFY leaves only this helper; the calling test goes on.
    QVERIFY(box.setValue(value));
}

// A user's click on the box's indicator, or Space while the box has the focus.
void userClick(QCheckBox* box, Input input) {
    if (input == Input::mouse) {
        QStyleOptionButton option;
        option.initFrom(box);
        // Without a position mouseClick() aims at the middle of the widget, which may lie beyond a
        // short caption, where a check box does not react. The style is asked for the indicator's
        // place because it differs between styles.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    } else {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
}

} // namespace

// The macro gives QtTest the type information for a column of type Input, and it must stand
// outside any namespace.
Q_DECLARE_METATYPE(Input)

class TestRelayBinding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test builds its own Panel, so counts and box states start afresh. Where a starting
    // state is needed, the order is preset(), then raiseLoad(), then the action: a preset after
    // Load would itself send a command and spoil the counts.
    void writesSetTheQtState_data();
    void writesSetTheQtState();
    void writesOutsideZeroToTwoAreRefused_data();
    void writesOutsideZeroToTwoAreRefused();
    void userClicksToggleBetweenClearAndChecked_data();
    void userClicksToggleBetweenClearAndChecked();
    void clicksBeforeLoadSendNothing();
    void refreshButtonSendsAStateQuery_data();
    void refreshButtonSendsAStateQuery();
    void enterInASettingsFieldPressesRefresh_data();
    void enterInASettingsFieldPressesRefresh();
    void captionsAreShownAsWritten_data();
    void captionsAreShownAsWritten();
    void captionCutByItsBoxShowsWholeInTheToolTip_data();
    void captionCutByItsBoxShowsWholeInTheToolTip();
    void placeholderCutByItsBoxShowsWholeOnceShown();
    void largerFontJudgesTheCaptionAgain();
    void relayBoxesAreFoundByName_data();
    void relayBoxesAreFoundByName();
};

void TestRelayBinding::writesSetTheQtState_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("written");
    QTest::addColumn<Qt::CheckState>("expected");
    // The index is the panel's value: 0 clear, 1 checked, 2 grayed. A plain cast to Qt::CheckState
    // would be wrong, since Qt numbers Unchecked 0, PartiallyChecked 1 and Checked 2, which swaps
    // the last two.
    const std::array states{Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    for (int start = 0; start <= 2; ++start) {
        for (int written = 0; written <= 2; ++written) {
            QTest::addRow("%d to %d", start, written)
                << start << written << states.at(static_cast<std::size_t>(written));
        }
    }
}

// A write that changes the state raises the box's Click, which after Load sends the relay's command;
// a write that changes nothing raises nothing.
void TestRelayBinding::writesSetTheQtState() {
    QFETCH(int, start);
    QFETCH(int, written);
    QFETCH(Qt::CheckState, expected);
    Panel panel;
    panel::RelayBox* box = panel.relayBox(5);
    QVERIFY(box != nullptr);
    preset(*box, static_cast<panel::CheckState>(start));
    // Confirms that the preset, although it may have changed the state, sent nothing before Load.
    QCOMPARE(panel.counter.created, 0);
    panel.form.raiseLoad();
    // The spy is attached after the preset, so it counts only the signals of the write under test.
    QSignalSpy clicks(panel.box(5), ui::stateChangedSignal);

    QVERIFY(box->setValue(static_cast<panel::CheckState>(written)));
    QCOMPARE(panel.box(5)->checkState(), expected);
    QCOMPARE(box->value(), written);
    // Writing 1 over 1 must give no click, no request and an empty status. Writing 2 over 0 must
    // give one click, one request and "Error".
    const int changes = start == written ? 0 : 1;
    QCOMPARE(clicks.size(), changes);
    QCOMPARE(panel.counter.created, changes);
    // Each handle that was created must have been released by the time setValue() returns; no
    // event loop runs in between, so the whole request happens inside the write.
    QCOMPARE(panel.counter.released, panel.counter.created);
    QCOMPARE(panel.status(), changes == 0 ? QString() : QStringLiteral("Error"));
}

void TestRelayBinding::writesOutsideZeroToTwoAreRefused_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("written");
    for (int start = 0; start <= 2; ++start) {
        // -1 and 3 lie directly beside the accepted range of 0 to 2, and the others lie further
        // out. Each is tried from all three starting states.
        for (int written : {-1, 3, 4, 255, -32768, 32767}) {
            QTest::addRow("%d then %d", start, written) << start << written;
        }
    }
}

void TestRelayBinding::writesOutsideZeroToTwoAreRefused() {
    QFETCH(int, start);
    QFETCH(int, written);
    Panel panel;
    panel::RelayBox* box = panel.relayBox(9);
    preset(*box, static_cast<panel::CheckState>(start));
    const Qt::CheckState before = panel.box(9)->checkState();
    panel.form.raiseLoad();
    // Load has been raised by now, so a refused write that still raised a Click would show up in
    // the request count as well as here.
    QSignalSpy clicks(panel.box(9), ui::stateChangedSignal);

    QVERIFY(!box->setValue(static_cast<panel::CheckState>(written)));
    QCOMPARE(panel.box(9)->checkState(), before);
    // The value must still be the starting one: a refused write may neither clear the box nor move
    // the value to the nearest allowed one.
    QCOMPARE(box->value(), start);
    QCOMPARE(clicks.size(), 0);
    QCOMPARE(panel.counter.created, 0);
}

void TestRelayBinding::userClicksToggleBetweenClearAndChecked_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<Input>("input");
    // The list holds the value expected after each click, and its length also decides how many
    // clicks the test makes.
    QTest::addColumn<QList<int>>("afterEachClick");
    const QList<int> fromClear{1, 0, 1, 0};
    const QList<int> fromChecked{0, 1, 0, 1};
    for (const auto& [name, input] :
         {std::pair{"mouse", Input::mouse}, std::pair{"Space", Input::spaceKey}}) {
        QTest::addRow("clear, %s", name) << 0 << input << fromClear;
        QTest::addRow("checked, %s", name) << 1 << input << fromChecked;
        // Grayed is the program's state only: the user's click makes the box checked, then it toggles.
        QTest::addRow("grayed, %s", name) << 2 << input << fromClear;
    }
}

void TestRelayBinding::userClicksToggleBetweenClearAndChecked() {
    QFETCH(int, start);
    QFETCH(Input, input);
    QFETCH(QList<int>, afterEachClick);
    Panel panel;
    QVERIFY(panel.show());
    // The preset comes before raiseLoad() so that the final count holds the clicks alone: four
    // clicks, four requests, even from the checked or grayed start.
    preset(*panel.relayBox(3), static_cast<panel::CheckState>(start));
    panel.form.raiseLoad();

    QList<int> seen;
    for (qsizetype i = 0; i < afterEachClick.size(); ++i) {
        userClick(panel.box(3), input);
        // The value is collected after every click and not just at the end, since an even number
        // of toggles would return to the start and hide clicks that did nothing.
        seen << panel.relayBox(3)->value();
    }
    QCOMPARE(seen, afterEachClick);
    // Every click was a change of state and so a command.
    QCOMPARE(panel.counter.created, afterEachClick.size());
    QCOMPARE(panel.status(), QStringLiteral("Error"));
}

void TestRelayBinding::clicksBeforeLoadSendNothing() {
    Panel panel;
    QVERIFY(panel.show());
    // Mouse, keyboard and program write are all tried before Load. The boxes do change their
    // state, as the values below show; only the sending of commands is held back.
    userClick(panel.box(1), Input::mouse);
    userClick(panel.box(2), Input::spaceKey);
    QVERIFY(panel.relayBox(4)->setValue(panel::checkChecked));
    QCOMPARE(panel.relayBox(1)->value(), panel::checkChecked);
    QCOMPARE(panel.relayBox(2)->value(), panel::checkChecked);
    QCOMPARE(panel.counter.created, 0);
    QCOMPARE(panel.status(), QString());

    panel.form.raiseLoad();
    QCOMPARE(panel.counter.created, 0); // Load itself sends nothing
    // Box 1 is checked by now, so this click clears it. The request it creates shows that the
    // earlier silence came from the missing Load and not from a dead connection.
    userClick(panel.box(1), Input::mouse);
    QCOMPARE(panel.counter.created, 1);
    QCOMPARE(panel.status(), QStringLiteral("Error"));
}

void TestRelayBinding::refreshButtonSendsAStateQuery_data() {
    QTest::addColumn<int>("key"); // 0: a mouse click
    QTest::newRow("mouse") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestRelayBinding::refreshButtonSendsAStateQuery() {
    QFETCH(int, key);
    Panel panel;
    QVERIFY(panel.show());
    panel.form.raiseLoad();
    auto* button = panel.form.findChild<QPushButton*>(QStringLiteral("connectButton"));
    QSignalSpy clicked(button, &QPushButton::clicked);
    if (key == 0) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        button->setFocus();
        QTest::keyClick(button, static_cast<Qt::Key>(key));
    }
    // Exactly one click is expected: if a key press were handled both by the button and elsewhere
    // in the window, a second click and a second request would appear.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(panel.counter.created, 1);
    QCOMPARE(panel.counter.released, 1);
    QCOMPARE(panel.status(), QStringLiteral("Error"));
}

void TestRelayBinding::enterInASettingsFieldPressesRefresh_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    for (const char* field : {"ipTextBox", "portTextBox", "passwordTextBox"}) {
        QTest::addRow("Return in %s", field) << QString::fromLatin1(field) << int(Qt::Key_Return);
        QTest::addRow("keypad Enter in %s", field) << QString::fromLatin1(field) << int(Qt::Key_Enter);
    }
}

void TestRelayBinding::enterInASettingsFieldPressesRefresh() {
    QFETCH(QString, field);
    QFETCH(int, key);
    Panel panel;
    QVERIFY(panel.show());
    panel.form.raiseLoad();
    auto* edit = panel.form.findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    // The key goes to the line edit but the spy watches the button, so the test shows that Enter
    // takes the button's own path and does not start a request by another way.
    QSignalSpy clicked(panel.form.findChild<QPushButton*>(QStringLiteral("connectButton")),
                       &QPushButton::clicked);
    const QString typed = edit->text();

    edit->setFocus();
    QTest::keyClick(edit, static_cast<Qt::Key>(key));

    QCOMPARE(clicked.size(), 1);
    QCOMPARE(panel.counter.created, 1);
    QCOMPARE(panel.counter.released, 1);
    QCOMPARE(panel.status(), QStringLiteral("Error"));
    // Enter must leave the field's contents as they were.
    QCOMPARE(edit->text(), typed);
}

void TestRelayBinding::captionsAreShownAsWritten_data() {
    QTest::addColumn<QString>("caption");
    // A Qt button takes a single "&" as the mark of a shortcut letter, so "R&D" set unchanged
    // would be drawn as "RD" and react to Alt+D. "&&" is drawn as one "&", which is why the row
    // with a double ampersand is needed too.
    QTest::newRow("ampersand before a letter") << QStringLiteral("R&D");
    QTest::newRow("leading ampersand") << QStringLiteral("&Fan");
    QTest::newRow("double ampersand") << QStringLiteral("A && B");
    QTest::newRow("trailing ampersand") << QStringLiteral("Pump&");
    // Entities are not decoded: the five characters "&amp;" must be drawn as they are.
    QTest::newRow("entity text") << QStringLiteral("Tom &amp; Jerry");
    QTest::newRow("non-ASCII") << QStringLiteral("Küche");
    // This character takes two QChars in UTF-16, so handling that splits or drops one of a pair
    // would show here.
    QTest::newRow("outside the BMP") << QStringLiteral("Lamp \U0001F4A1");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks kept") << QStringLiteral("  Gate  ");
}

void TestRelayBinding::captionsAreShownAsWritten() {
    QFETCH(QString, caption);
    Panel panel;
    panel.relayBox(12)->setCaption(caption);
    const QCheckBox* box = panel.box(12);
    // text() holds the caption in the form Qt needs for drawing, so the comparison is made on what
    // is drawn.
    QCOMPARE(drawnText(box->text()), caption);
    // A shortcut left over from an ampersand would let a key press switch the relay.
    QVERIFY2(box->shortcut().isEmpty(), qPrintable(box->shortcut().toString()));
    QVERIFY(QKeySequence::mnemonic(box->text()).isEmpty());
}

void TestRelayBinding::captionCutByItsBoxShowsWholeInTheToolTip_data() {
    QTest::addColumn<int>("relay");
    QTest::addColumn<QString>("earlier"); // a caption written before, or none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    // A null string serves two columns: as "earlier" it means that no caption was written before,
    // which the test detects with isNull(), and as "toolTip" it equals the empty text of a box
    // without a tool tip.
    const QString none;
    // Relay 3 is the widest box (113 px), relay 12 the narrowest (65 px); relays 1 and 2 lie between.
    // With the default font every caption here misses or clears its box by several pixels.
    QTest::newRow("short, narrow box") << 12 << none << QStringLiteral("Pump") << none;
    QTest::newRow("long, narrow box")
        << 12 << none << QStringLiteral("Ventilation") << QStringLiteral("Ventilation");
    QTest::newRow("long, wide box") << 3 << none << QStringLiteral("Ventilation") << none;
    QTest::newRow("Irrigation, relay 1") << 1 << none << QStringLiteral("Irrigation") << none;
    QTest::newRow("Irrigation, relay 12")
        << 12 << none << QStringLiteral("Irrigation") << QStringLiteral("Irrigation");
    QTest::newRow("two words, wide box")
        << 3 << none << QStringLiteral("Garden Sprinkler") << QStringLiteral("Garden Sprinkler");
    // Narrower than the box but not than the room the check mark leaves.
    QTest::newRow("text narrower than the box only")
        << 1 << none << QStringLiteral("Garage Door") << QStringLiteral("Garage Door");
    QTest::newRow("text within the room") << 2 << none << QStringLiteral("Garage Door") << none;
    // The tool tip must hold the caption as given, with its single "&", and not the text prepared
    // for drawing.
    QTest::newRow("ampersand shown once")
        << 12 << none << QStringLiteral("R&D Lab") << QStringLiteral("R&D Lab");
    QTest::newRow("empty") << 12 << none << QString() << none;
    // A tool tip left from the earlier caption must go once the new caption fits.
    QTest::newRow("long caption replaced by a short one")
        << 12 << QStringLiteral("Ventilation") << QStringLiteral("Fan") << none;
    QTest::newRow("long caption replaced by another")
        << 12 << QStringLiteral("Ventilation") << QStringLiteral("Irrigation")
        << QStringLiteral("Irrigation");
}

void TestRelayBinding::captionCutByItsBoxShowsWholeInTheToolTip() {
    QFETCH(int, relay);
    QFETCH(QString, earlier);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    Panel panel;
    // Size and font are noted before the caption is written, because the caption may not be made
    // to fit by widening the box or shrinking the font.
    const QSize size = panel.box(relay)->size();
    const QFont font = panel.box(relay)->font();
    if (!earlier.isNull()) {
        panel.captionBox(relay)->setCaptionText(earlier);
    }

    panel.captionBox(relay)->setCaptionText(caption);

    QCOMPARE(panel.box(relay)->toolTip(), toolTip);
    // The box keeps the whole caption even when it is too long; it is not shortened with an
    // ellipsis.
    QCOMPARE(drawnText(panel.box(relay)->text()), caption);
    QCOMPARE(panel.box(relay)->size(), size);
    QCOMPARE(panel.box(relay)->font(), font);
}

// The placeholders are written before the boxes get their places, which they take when shown.
void TestRelayBinding::placeholderCutByItsBoxShowsWholeOnceShown() {
    Panel panel;
    QVERIFY(panel.show());
    QCOMPARE(drawnText(panel.box(12)->text()), QStringLiteral("Check11"));
    // No caption is written after the window is shown, so this tool tip can only come from judging
    // the text again once the box has its place. Relay 12 reads "Check11" by the rule of N - 1,
    // and relay 1's shorter "Check1" fits.
    QCOMPARE(panel.box(12)->toolTip(), QStringLiteral("Check11"));
    QCOMPARE(panel.box(1)->toolTip(), QString());
}

// As when the desktop's font changes.
void TestRelayBinding::largerFontJudgesTheCaptionAgain() {
    Panel panel;
    panel.captionBox(3)->setCaptionText(QStringLiteral("Ventilation"));
    QCOMPARE(panel.box(3)->toolTip(), QString());

    QFont larger = panel.box(3)->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // setFont() sends the box a font change event. The caption is not written again, so the tool
    // tip below must follow from that change alone.
    panel.box(3)->setFont(larger);

    QCOMPARE(panel.box(3)->toolTip(), QStringLiteral("Ventilation"));
}

void TestRelayBinding::relayBoxesAreFoundByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isRelayBox");
    QTest::newRow("relay1") << QStringLiteral("relay1") << true;
    QTest::newRow("relay10") << QStringLiteral("relay10") << true;
    QTest::newRow("relay16") << QStringLiteral("relay16") << true;
    // 0 and 17 lie just outside the range of relays. "relay01", "relay+1" and "relay1 " would pass
    // a lenient number parser as 1, so they check that only the exact name is accepted.
    QTest::newRow("relay0") << QStringLiteral("relay0") << false;
    QTest::newRow("relay17") << QStringLiteral("relay17") << false;
    QTest::newRow("relaysFrame") << QStringLiteral("relaysFrame") << false;
    QTest::newRow("connectButton") << QStringLiteral("connectButton") << false;
    QTest::newRow("Relay1") << QStringLiteral("Relay1") << false;
    QTest::newRow("relay01") << QStringLiteral("relay01") << false;
    QTest::newRow("relay+1") << QStringLiteral("relay+1") << false;
    QTest::newRow("relay-1") << QStringLiteral("relay-1") << false;
    QTest::newRow("relay1 with a blank") << QStringLiteral("relay1 ") << false;
    QTest::newRow("relay") << QStringLiteral("relay") << false;
}

void TestRelayBinding::relayBoxesAreFoundByName() {
    QFETCH(QString, name);
    QFETCH(bool, isRelayBox);
    Panel panel;
    panel::RelayBox* found = panel.form.findRelayBox(name.toStdString());
    // The lookup must give null for any other name, including names of widgets that do exist, such
    // as "connectButton".
    QCOMPARE(found != nullptr, isRelayBox);
    if (isRelayBox) {
        // The cast goes across from the panel's interface to Qt's class, which works because one
        // object is both. Comparing the pointers shows that the lookup found the widget with that
        // very object name.
        QCOMPARE(dynamic_cast<QCheckBox*>(found), panel.form.findChild<QCheckBox*>(name));
    }
}

QTEST_MAIN(TestRelayBinding)
#include "tst_relay_binding.moc"
