// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "ui/form1.h"
#include "ui/form1_layout.h"
#include "ui/relay_check_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string_view>

// Lets a ControlKind travel as a column of test data; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(ui::ControlKind)

namespace {

// A control's parent as Qt names it: its container, or the window itself.
QString parentName(const ui::ControlSpec& control) {
    // An empty container in the table means that the control sits directly on the window, whose
    // object name clientAreaIsTheTables checks.
    return control.container.empty() ? QStringLiteral("Form1") : ui::qText(control.container);
}

// Searches all levels below the form, so controls inside frames are found as well; null when none
// has the name.
QWidget* namedChild(QWidget& form, std::string_view name) {
    return form.findChild<QWidget*>(ui::qText(name));
}

// The widget class that shows a control of this kind.
bool isOfKind(QWidget* widget, ui::ControlKind kind) {
    // A null widget or a kind not listed gives false. A check box must be a RelayCheckBox; a plain
    // QCheckBox does not pass.
    switch (kind) {
    case ui::ControlKind::frame:
        return qobject_cast<QGroupBox*>(widget) != nullptr;
    case ui::ControlKind::checkBox:
        return qobject_cast<ui::RelayCheckBox*>(widget) != nullptr;
    // Labels and picture boxes are both shown by a QLabel, so this check cannot tell one from the
    // other.
    case ui::ControlKind::label:
    case ui::ControlKind::pictureBox:
        return qobject_cast<QLabel*>(widget) != nullptr;
    case ui::ControlKind::textBox:
        return qobject_cast<QLineEdit*>(widget) != nullptr;
    case ui::ControlKind::pushButton:
        return qobject_cast<QPushButton*>(widget) != nullptr;
    }
    return false;
}

// Every control where the table puts it; the first misplaced one is named.
QString firstMisplaced(QWidget& form) {
    // Returns a description of the first control that is missing or off its place, and an empty
    // string when all are right, so callers test for isEmpty() and print the rest as the failure
    // message.
    for (const ui::ControlSpec& control : ui::form1Controls()) {
        QWidget* widget = namedChild(form, control.name);
        if (widget == nullptr) {
            return QStringLiteral("%1 is missing").arg(ui::qText(control.name));
        }
        // geometry() is relative to the widget's parent, so a control in a frame is compared by
        // its place within that frame.
        if (widget->geometry() != ui::pixelRect(control)) {
            return QStringLiteral("%1 at (%2,%3 %4x%5)")
                .arg(ui::qText(control.name))
                .arg(widget->x())
                .arg(widget->y())
                .arg(widget->width())
                .arg(widget->height());
        }
    }
    return {};
}

} // namespace

class TestForm1Layout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsSitWhereTheTableSays_data();
    void controlsSitWhereTheTableSays();
    void everyNameIsUnique();
    void clientAreaIsTheTables();
    void resizingMovesNothing_data();
    void resizingMovesNothing();
    void noLayoutManagers();
    void textBoxesAndButtonLieAboveTheSettingsFrame_data();
    void textBoxesAndButtonLieAboveTheSettingsFrame();
};

void TestForm1Layout::controlsSitWhereTheTableSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ui::ControlKind>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("parent");
    for (const ui::ControlSpec& control : ui::form1Controls()) {
        // Each of the four numbers is converted from twips on its own: the width comes from the
        // table's width, not from the difference of two converted edges.
        const QRect pixels(ui::twipsToPixels(control.left), ui::twipsToPixels(control.top),
                           ui::twipsToPixels(control.width), ui::twipsToPixels(control.height));
        QTest::newRow(qPrintable(ui::qText(control.name)))
            << ui::qText(control.name) << control.kind << pixels << parentName(control);
    }
}

void TestForm1Layout::controlsSitWhereTheTableSays() {
    QFETCH(QString, name);
    QFETCH(ui::ControlKind, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, parent);
    ui::Form1 form;
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QVERIFY2(isOfKind(widget, kind), widget->metaObject()->className());
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->parentWidget() != nullptr);
    // The parent matters as much as the geometry: the same rectangle under another parent would be
    // another place in the window.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
}

// findChild returns just one match, so with a duplicated name the other tests could look at the
// wrong widget without noticing.
void TestForm1Layout::everyNameIsUnique() {
    ui::Form1 form;
    for (const ui::ControlSpec& control : ui::form1Controls()) {
        QCOMPARE(form.findChildren<QWidget*>(ui::qText(control.name)).size(), 1);
    }
}

void TestForm1Layout::clientAreaIsTheTables() {
    ui::Form1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.size(), ui::clientSize);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Checked again once the window is exposed, because showing it could still change the size set
    // at construction. size() leaves out the window system's frame, so it is the client area that
    // is compared.
    QCOMPARE(form.size(), ui::clientSize);
    QCOMPARE(form.rect().size(), ui::clientSize);
}

void TestForm1Layout::resizingMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(1200, 600);
    QTest::newRow("smaller") << QSize(400, 200);
    QTest::newRow("narrow and tall") << QSize(300, 900);
}

void TestForm1Layout::resizingMovesNothing() {
    QFETCH(QSize, size);
    ui::Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The check before the resize makes sure that a failure after it comes from the resize and not
    // from a form that was wrong from the start.
    QVERIFY2(firstMisplaced(form).isEmpty(), qPrintable(firstMisplaced(form)));
    form.resize(size);
    QVERIFY(QTest::qWaitFor([&] { return form.size() == size; }));
    // Events still pending after the resize get their turn first, so a control moved late by one
    // of them is caught too.
    QCoreApplication::processEvents();
    QVERIFY2(firstMisplaced(form).isEmpty(), qPrintable(firstMisplaced(form)));
}

// A layout manager would set its widgets' geometry itself and override the table's positions, at
// the latest on a resize. The search covers widgets at every depth, frames included.
void TestForm1Layout::noLayoutManagers() {
    ui::Form1 form;
    QVERIFY(form.layout() == nullptr);
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        QVERIFY2(widget->layout() == nullptr, qPrintable(widget->objectName()));
    }
}

void TestForm1Layout::textBoxesAndButtonLieAboveTheSettingsFrame_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"ipTextBox", "portTextBox", "passwordTextBox", "connectButton"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// These controls overlap the frame without being its children, so the stacking order decides who
// gets the click. Among siblings, a widget created later lies on top unless something raises or
// lowers one; creating the frame after them would cover them.
void TestForm1Layout::textBoxesAndButtonLieAboveTheSettingsFrame() {
    QFETCH(QString, name);
    ui::Form1 form;
    auto* frame = form.findChild<QGroupBox*>(QStringLiteral("settingsFrame"));
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(frame != nullptr && widget != nullptr);
    // Both rectangles are in window coordinates only because frame and control share the window as
    // parent; childAt below relies on the same.
    QVERIFY(frame->geometry().contains(widget->geometry()));
    // What the user sees and clicks at the control's centre is the control, not the frame.
    QCOMPARE(form.childAt(widget->geometry().center()), widget);
}

QTEST_MAIN(TestForm1Layout)
#include "tst_form1_layout.moc"
