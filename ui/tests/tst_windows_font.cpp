// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// On Windows the window draws in the system's UI font, as Windows programs do: the message font that
// SystemParametersInfo gives, which Qt's windows platform makes the application's font; the program
// sets none of its own. That font must be installed and hold every letter of the names a module
// gives, or Qt would draw them in a fallback font or as boxes. Runs on Qt's windows platform.
#include "sim/base/state_document.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <windows.h>

namespace {

NONCLIENTMETRICSW systemMetrics() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) == 0) {
        metrics.lfMessageFont.lfFaceName[0] = L'\0';
    }
    return metrics;
}

QString messageFontFace() {
    return QString::fromWCharArray(systemMetrics().lfMessageFont.lfFaceName);
}

// Qt draws a letter its font lacks in a fallback font, which differs from one machine to the next.
void verifyInFont(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    for (const uint letter : text.toUcs4()) {
        QVERIFY2(metrics.inFontUcs4(letter),
                 qPrintable(QStringLiteral("U+%1 of \"%2\"").arg(letter, 4, 16, QLatin1Char('0')).arg(text)));
    }
}

} // namespace

class TestWindowsFont : public QObject {
    Q_OBJECT

private slots:
    void everyControlDrawsInTheSystemsMessageFont();
    void theFontHoldsEveryLetterOfTheModulesNames_data();
    void theFontHoldsEveryLetterOfTheModulesNames();
    void theFontHoldsEveryLetterOfTheWindowsOwnTexts();
};

void TestWindowsFont::everyControlDrawsInTheSystemsMessageFont() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    const QString face = messageFontFace();
    QVERIFY2(!face.isEmpty(), "SystemParametersInfo gave no message font");
    // A negative height is the characters' height in pixels.
    const LONG height = systemMetrics().lfMessageFont.lfHeight;
    ui::Form1 form;
    QList<QWidget*> widgets = form.findChildren<QWidget*>();
    widgets.prepend(&form);
    for (const QWidget* widget : widgets) {
        const QFontInfo shown(widget->font());
        const QString what = QStringLiteral("%1 draws in %2, %3 px, not %4, %5 px")
                                 .arg(widget->objectName(), shown.family())
                                 .arg(shown.pixelSize())
                                 .arg(face)
                                 .arg(std::abs(height));
        QVERIFY2(shown.family() == face, qPrintable(what));
        QVERIFY2(height >= 0 || shown.pixelSize() == std::abs(height), qPrintable(what));
    }
}

void TestWindowsFont::theFontHoldsEveryLetterOfTheModulesNames_data() {
    QTest::addColumn<QString>("name");
    for (const std::string& name : sim::defaultRelayNames()) {
        QTest::newRow(name.c_str()) << QString::fromStdString(name);
    }
}

void TestWindowsFont::theFontHoldsEveryLetterOfTheModulesNames() {
    QFETCH(QString, name);
    ui::Form1 form;
    verifyInFont(form.font(), name);
}

// The captions, the settings' texts, the status words and the password field's mask character: with
// these in the system's font too, nothing the window draws comes from a fallback font.
void TestWindowsFont::theFontHoldsEveryLetterOfTheWindowsOwnTexts() {
    ui::Form1 form;
    QStringList texts{QStringLiteral("Success"), QStringLiteral("Error")};
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QGroupBox* frame : form.findChildren<QGroupBox*>()) {
        texts << frame->title();
    }
    for (const QLineEdit* field : form.findChildren<QLineEdit*>()) {
        texts << field->text()
              << QChar(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
    }
    for (const QString& text : texts) {
        verifyInFont(form.font(), text);
    }
}

QTEST_MAIN(TestWindowsFont)
#include "tst_windows_font.moc"
