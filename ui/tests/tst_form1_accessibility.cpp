// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "ui/form1.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <string>

// What a screen reader gets from the window: Qt's accessibility interfaces, which its AT-SPI bridge
// hands on unchanged.
namespace {

// Finds the named widget at any depth below the window, so relay boxes inside a frame are found
// too. Null means either no such widget or no interface for it, so each test checks the result
// before using it. Qt owns the interface and drops it with its widget: the form must outlive the
// pointer.
QAccessibleInterface* accessible(const ui::Form1& form, const QString& name) {
    auto* widget = form.findChild<QWidget*>(name);
    return widget == nullptr ? nullptr : QAccessible::queryAccessibleInterface(widget);
}

} // namespace

// Each test builds its own Form1 for every data row, so a caption, status or check state set in
// one row cannot leak into the next.
class TestForm1Accessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesAndRoles_data();
    void namesAndRoles();
    void relayNamesFollowTheirCaptions_data();
    void relayNamesFollowTheirCaptions();
    void statusLineReadsItsText_data();
    void statusLineReadsItsText();
    void relayStateIsReported();
};

void TestForm1Accessibility::namesAndRoles_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // The role travels as an int; the rows and the check both cast it.
    QTest::addColumn<int>("role");
    struct Row {
        const char* control;
        const char* name;
        const char* description; // empty: none asked for
        QAccessible::Role role;
    };
    const Row rows[] = {
        // The caption labels sit in the Settings frame, the text boxes on the window: no buddy links them.
        {"ipTextBox", "IP", "", QAccessible::EditableText},
        {"portTextBox", "Port", "", QAccessible::EditableText},
        {"passwordTextBox", "Password", "", QAccessible::EditableText},
        {"connectButton", "Refresh", "", QAccessible::Button},
        // Two boxes start with the same placeholder: the description tells them apart.
        {"relay1", "Check1", "Relay 1", QAccessible::CheckBox},
        {"relay2", "Check1", "Relay 2", QAccessible::CheckBox},
        {"relay16", "Check15", "Relay 16", QAccessible::CheckBox},
        {"Picture1", "16 Relays", "", QAccessible::Graphic},
        {"relaysFrame", "Relays", "", QAccessible::Grouping},
        {"settingsFrame", "Settings", "", QAccessible::Grouping},
    };
    for (const Row& row : rows) {
        QTest::newRow(row.control) << QString::fromUtf8(row.control) << QString::fromUtf8(row.name)
                                   << QString::fromUtf8(row.description) << int(row.role);
    }
}

void TestForm1Accessibility::namesAndRoles() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(int, role);
    // Nothing is set on the form before the check, so the names compared are those it has straight
    // after construction, placeholder captions included.
    ui::Form1 form;
    QAccessibleInterface* face = accessible(form, control);
    QVERIFY2(face != nullptr, qPrintable(control));
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(int(face->role()), role);
    // An empty description in the table skips the check; it does not claim that the control has
    // none.
    if (!description.isEmpty()) {
        QCOMPARE(face->text(QAccessible::Description), description);
    }
}

// RelayCheckBox::setCaption doubles each "&" in the button's text but passes the caption undoubled
// as the accessible name. "R&D" is stored as the text "R&&D" and must be read as "R&D"; "a&&b" is
// stored as "a&&&&b" and must be read as "a&&b".
void TestForm1Accessibility::relayNamesFollowTheirCaptions_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << QStringLiteral("Pump");
    QTest::newRow("ampersand") << QStringLiteral("R&D");
    QTest::newRow("doubled ampersand") << QStringLiteral("a&&b");
    QTest::newRow("trailing ampersand") << QStringLiteral("Lamp &");
    QTest::newRow("non-ASCII") << QStringLiteral("Küche ☀");
    QTest::newRow("empty") << QString();
}

void TestForm1Accessibility::relayNamesFollowTheirCaptions() {
    QFETCH(QString, caption);
    ui::Form1 form;
    // The caption is written through the panel's interface and read back through the widget's
    // name, so both lookups must end at the same box.
    panel::RelayBox* box = form.findRelayBox("relay7");
    QVERIFY(box != nullptr);
    box->setCaption(caption);
    QAccessibleInterface* face = accessible(form, QStringLiteral("relay7"));
    QVERIFY(face != nullptr);
    // A box without a caption goes by its description rather than by its frame's title.
    QCOMPARE(face->text(QAccessible::Name), caption.isEmpty() ? QStringLiteral("Relay 7") : caption);
    // The description must survive every caption, because setCaptionText takes the name from it
    // when the caption is empty.
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Relay 7"));
}

void TestForm1Accessibility::statusLineReadsItsText_data() {
    QTest::addColumn<std::string>("status");
    QTest::newRow("Success") << std::string("Success");
    QTest::newRow("Error") << std::string("Error");
}

// A QLabel without an accessible name of its own reports its text as its name. A fixed name would
// hide the status from a screen reader, which is why "Status" is expected in the description
// instead.
void TestForm1Accessibility::statusLineReadsItsText() {
    QFETCH(std::string, status);
    ui::Form1 form;
    QAccessibleInterface* face = accessible(form, QStringLiteral("statusLabel"));
    QVERIFY(face != nullptr);
    QCOMPARE(int(face->role()), int(QAccessible::StaticText));
    QCOMPARE(face->text(QAccessible::Name), QString());
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Status"));
    form.setStatusText(status);
    // The interface fetched before the change is asked again: it reads the label at each call, so
    // the new text shows without a second query.
    QCOMPARE(face->text(QAccessible::Name), QString::fromStdString(status));
}

void TestForm1Accessibility::relayStateIsReported() {
    ui::Form1 form;
    panel::RelayBox* box = form.findRelayBox("relay3");
    QVERIFY(box != nullptr);
    QAccessibleInterface* face = accessible(form, QStringLiteral("relay3"));
    QVERIFY(face != nullptr);
    QVERIFY(face->state().checkable);
    QVERIFY(!face->state().checked);
    // state() returns a snapshot, so it is called anew after each change. setValue returns false
    // for a value outside its table, so checking its result separates a refused value from a state
    // reported wrongly.
    QVERIFY(box->setValue(panel::checkChecked));
    QVERIFY(face->state().checked);
    QVERIFY(box->setValue(panel::checkGrayed));
    QVERIFY(face->state().checkStateMixed);
}

QTEST_MAIN(TestForm1Accessibility)
#include "tst_form1_accessibility.moc"
