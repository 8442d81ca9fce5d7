// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "ui/form1.h"

#include <QGroupBox>
#include <QTest>
#include <array>

namespace {

// The window's controls in pixels (twips / 15), as the window description gives them; positions are
// relative to the parent.
struct Placement {
    const char* name;
    int x;
    int y;
    int width;
    int height;
    const char* parent;
};

// clang-format off
constexpr std::array<Placement, 27> placements{{
    {"relaysFrame", 8, 8, 497, 193, "Form1"},
    {"relay1", 16, 32, 89, 25, "relaysFrame"},
    {"relay2", 16, 72, 105, 21, "relaysFrame"},
    {"relay3", 16, 104, 113, 33, "relaysFrame"},
    {"relay4", 16, 144, 97, 25, "relaysFrame"},
    {"relay5", 136, 32, 81, 25, "relaysFrame"},
    {"relay6", 136, 64, 105, 33, "relaysFrame"},
    {"relay7", 136, 104, 113, 33, "relaysFrame"},
    {"relay8", 136, 144, 97, 29, "relaysFrame"},
    {"relay9", 264, 32, 89, 25, "relaysFrame"},
    {"relay10", 264, 64, 81, 41, "relaysFrame"},
    {"relay11", 264, 112, 81, 17, "relaysFrame"},
    {"relay12", 264, 144, 65, 33, "relaysFrame"},
    {"relay13", 376, 32, 73, 25, "relaysFrame"},
    {"relay14", 376, 72, 89, 25, "relaysFrame"},
    {"relay15", 376, 104, 89, 33, "relaysFrame"},
    {"relay16", 376, 144, 81, 33, "relaysFrame"},
    {"settingsFrame", 520, 8, 241, 193, "Form1"},
    {"Label1", 32, 24, 57, 17, "settingsFrame"},
    {"Label2", 32, 56, 57, 17, "settingsFrame"},
    {"Label3", 16, 88, 73, 17, "settingsFrame"},
    {"ipTextBox", 616, 32, 121, 25, "Form1"},
    {"portTextBox", 616, 64, 121, 25, "Form1"},
    {"passwordTextBox", 616, 96, 121, 25, "Form1"},
    {"connectButton", 536, 136, 201, 49, "Form1"},
    {"statusLabel", 168, 216, 585, 17, "Form1"},
    {"Picture1", 8, 208, 145, 33, "Form1"},
}};
// clang-format on

QWidget* namedChild(QWidget& form, const char* name) {
    return form.findChild<QWidget*>(QString::fromLatin1(name));
}

// Every control where the table puts it; the first misplaced one is named.
QString firstMisplaced(QWidget& form) {
    for (const Placement& p : placements) {
        QWidget* widget = namedChild(form, p.name);
        if (widget == nullptr) {
            return QStringLiteral("%1 is missing").arg(QLatin1String(p.name));
        }
        const QRect expected(p.x, p.y, p.width, p.height);
        if (widget->geometry() != expected) {
            return QStringLiteral("%1 at (%2,%3 %4x%5)")
                .arg(QLatin1String(p.name))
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
    void clientAreaIs766By245();
    void resizingMovesNothing_data();
    void resizingMovesNothing();
    void noLayoutManagers();
    void textBoxesAndButtonLieAboveTheSettingsFrame_data();
    void textBoxesAndButtonLieAboveTheSettingsFrame();
};

void TestForm1Layout::controlsSitWhereTheTableSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("parent");
    for (const Placement& p : placements) {
        QTest::newRow(p.name) << QString::fromLatin1(p.name) << QRect(p.x, p.y, p.width, p.height)
                              << QString::fromLatin1(p.parent);
    }
}

void TestForm1Layout::controlsSitWhereTheTableSays() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, parent);
    ui::Form1 form;
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->parentWidget() != nullptr);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
}

void TestForm1Layout::everyNameIsUnique() {
    ui::Form1 form;
    for (const Placement& p : placements) {
        QCOMPARE(form.findChildren<QWidget*>(QString::fromLatin1(p.name)).size(), 1);
    }
}

void TestForm1Layout::clientAreaIs766By245() {
    ui::Form1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.size(), QSize(766, 245));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(766, 245));
    QCOMPARE(form.rect().size(), QSize(766, 245));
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
    QVERIFY2(firstMisplaced(form).isEmpty(), qPrintable(firstMisplaced(form)));
    form.resize(size);
    QVERIFY(QTest::qWaitFor([&] { return form.size() == size; }));
    QCoreApplication::processEvents();
    QVERIFY2(firstMisplaced(form).isEmpty(), qPrintable(firstMisplaced(form)));
}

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

void TestForm1Layout::textBoxesAndButtonLieAboveTheSettingsFrame() {
    QFETCH(QString, name);
    ui::Form1 form;
    auto* frame = form.findChild<QGroupBox*>(QStringLiteral("settingsFrame"));
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(frame != nullptr && widget != nullptr);
    QVERIFY(frame->geometry().contains(widget->geometry()));
    // What the user sees and clicks at the control's centre is the control, not the frame.
    QCOMPARE(form.childAt(widget->geometry().center()), widget);
}

QTEST_MAIN(TestForm1Layout)
#include "tst_form1_layout.moc"
