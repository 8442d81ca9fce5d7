// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "panel/relay_box_name.h"
#include "typing.h"
#include "ui/artwork.h"
#include "ui/build_settings.h"
#include "ui/form1.h"
#include "ui/form1_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

// The text a control shows: a group box's title, a button's or label's text, a line edit's contents.
QString shownText(const QWidget* widget) {
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        return frame->title();
    }
    // QAbstractButton is the common base of QCheckBox and QPushButton, so the relay boxes and the
    // Refresh button are both answered here.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    // A widget of some other type gets a text that no row expects. Returning an empty string
    // instead would let it pass for statusLabel, whose expected text is empty.
    return QStringLiteral("<no text>");
}

// The fields of a PNG file's header chunk.
struct PngHeader {
    // The defaults stand for a header that could not be read. None of them matches an expected
    // value: no artwork is 0 pixels wide, and -1 is neither a bit depth nor a colour type, whereas
    // 0 is a real colour type (greyscale).
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = -1;
    int colourType = -1;
};

// Reads fixed offsets, which works because a PNG file must begin with its IHDR chunk: 8 signature
// bytes, 4 bytes of chunk length, the type at 12, the width at 16, the height at 20, the bit depth
// at 24 and the colour type at 25.
PngHeader pngHeader(const QByteArray& file) {
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // 29 bytes are the signature (8), the chunk's length and type (4 + 4) and its data (13). The
    // highest index read below is 25, so past this test every at() stays in range. Anything else
    // yields the default header, which fails the caller's comparisons.
    if (file.size() < 29 || !file.startsWith(signature) || file.mid(12, 4) != "IHDR") {
        return {};
    }
    // The step through unsigned char matters where char is signed: the banner's width of 135 is
    // stored as 0x87, which would otherwise become -121 and set all the upper bits of the quint32.
    const auto byte = [&file](int i) { return static_cast<quint32>(static_cast<unsigned char>(file.at(i))); };
    // PNG stores numbers with the high byte first. A width of 270 is held as 00 00 01 0E, which
    // gives (1 << 8) | 14 = 270.
    const auto word = [&byte](int i) {
        return (byte(i) << 24) | (byte(i + 1) << 16) | (byte(i + 2) << 8) | byte(i + 3);
    };
    return {word(16), word(20), static_cast<int>(byte(24)), static_cast<int>(byte(25))};
}

// The stops in Tab order, beginning with the one after connectButton and ending with connectButton
// itself. A walk that starts on the button and presses Tab once per entry therefore makes one full
// round and ends where it began.
const QStringList tabSequence{
    QStringLiteral("ipTextBox"), QStringLiteral("portTextBox"), QStringLiteral("passwordTextBox"),
    QStringLiteral("relay1"),    QStringLiteral("relay2"),      QStringLiteral("relay3"),
    QStringLiteral("relay4"),    QStringLiteral("relay5"),      QStringLiteral("relay6"),
    QStringLiteral("relay7"),    QStringLiteral("relay8"),      QStringLiteral("relay9"),
    QStringLiteral("relay10"),   QStringLiteral("relay11"),     QStringLiteral("relay12"),
    QStringLiteral("relay13"),   QStringLiteral("relay14"),     QStringLiteral("relay15"),
    QStringLiteral("relay16"),   QStringLiteral("Picture1"),    QStringLiteral("connectButton"),
};

// The focus widget is null while no window of the application is active. The tests poll this
// function during that time, so it must give a name instead of following the pointer.
QString focusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QStringLiteral("<none>") : focus->objectName();
}

} // namespace

// Tests that need a window build their own Form1, so nothing typed or focused in one carries over
// to the next. None of them calls raiseLoad(), so what they check is the form as constructed or
// shown. QtTest runs each slot once per row of the slot with the same name plus "_data".
class TestForm1Start : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleAndName();
    void captionsAtStart_data();
    void captionsAtStart();
    void relayBoxesStartClear();
    void defaultSettings();
    void alignment_data();
    void alignment();
    void defaultFontEverywhere();
    void passwordIsMasked_data();
    void passwordIsMasked();
    void typedSettingsReachTheLogicUnchanged_data();
    void typedSettingsReachTheLogicUnchanged();
    void focusStartsOnRefresh();
    void tabWalksTheTabIndexOrder();
    void backtabWalksBack();
    void framesAndLabelsTakeNoFocus_data();
    void framesAndLabelsTakeNoFocus();
    void artworkIs24BitRgb_data();
    void artworkIs24BitRgb();
    void windowIconHasBothSizes();
    void bannerIsShownForTheScreensPixelRatio_data();
    void bannerIsShownForTheScreensPixelRatio();
    void picture1ShowsTheBanner();
};

void TestForm1Start::titleAndName() {
    ui::Form1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane IP 16 Relays"));
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
}

void TestForm1Start::captionsAtStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The placeholders are numbered from Check1 twice over: relays 1 and 2 read
    // "Check1", every later relay N reads "Check" N-1. Held against that rule rather than a copy of the
    // layout table, so that the table itself is checked.
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const QString name = QString::fromLatin1(panel::relayBoxName(static_cast<panel::RelayIndex>(relay)));
        // std::max folds relay 1 onto relay 2's number: relay 1 gives max(1, 0) = 1, relay 2 gives
        // 1, relay 3 gives 2 and relay 16 gives 15.
        QTest::newRow(qPrintable(name)) << name << QStringLiteral("Check%1").arg(std::max(1, relay - 1));
    }
    QTest::newRow("relaysFrame") << QStringLiteral("relaysFrame") << QStringLiteral("Relays");
    QTest::newRow("settingsFrame") << QStringLiteral("settingsFrame") << QStringLiteral("Settings");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QStringLiteral("IP");
    QTest::newRow("Label2") << QStringLiteral("Label2") << QStringLiteral("Port");
    QTest::newRow("Label3") << QStringLiteral("Label3") << QStringLiteral("Password");
    QTest::newRow("connectButton") << QStringLiteral("connectButton") << QStringLiteral("Refresh");
    QTest::newRow("statusLabel") << QStringLiteral("statusLabel") << QString();
    QTest::newRow("portTextBox") << QStringLiteral("portTextBox") << QStringLiteral("6363");
}

void TestForm1Start::captionsAtStart() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    ui::Form1 form;
    // findChild searches the whole tree below the form, so a row needs no knowledge of which frame
    // holds the widget.
    const auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(shownText(widget), text);
    // Only the relay rows name check boxes. The guard keeps names such as "Label1" away from
    // relayOfBoxName(), whose result is dereferenced at once.
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
        // The placeholder other tests take from the layout is the one the box shows.
        QCOMPARE(ui::qText(ui::relayPlaceholderCaption(*panel::relayOfBoxName(name.toStdString()))), text);
    }
}

void TestForm1Start::relayBoxesStartClear() {
    ui::Form1 form;
    for (panel::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const std::string name = panel::relayBoxName(relay);
        const auto* box = form.findChild<QCheckBox*>(QString::fromLatin1(name));
        QVERIFY(box != nullptr);
        QCOMPARE(box->checkState(), Qt::Unchecked);
        // The state is read a second time through the RelayBox interface, so the translation from
        // Qt's state to the panel's value is checked for the clear state as well.
        QCOMPARE(form.findRelayBox(name)->value(), panel::checkClear);
    }
}

void TestForm1Start::defaultSettings() {
    ui::Form1 form;
    QCOMPARE(form.portText(), std::string("6363"));
    // Address and password are compared with the build settings' constants, not with literals, so
    // the test holds whatever values those constants have. The port is fixed at 6363.
    QCOMPARE(form.ipText(), std::string(ui::build_settings::defaultAddress));
    QCOMPARE(form.passwordText(), std::string(ui::build_settings::defaultPassword));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("ipTextBox"))->text(),
             ui::qText(ui::build_settings::defaultAddress));
    // The default address is an IPv4 address in dotted-decimal form.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)");
    // The octet's alternatives cover 250-255, 200-249, 100-199 and 0-99, so "256" and "007" both
    // fail. A single arg() call fills both %1 places, and {3} with the anchors demands exactly
    // four octets.
    const QRegularExpression dotted(QStringLiteral("^%1(\\.%1){3}$").arg(octet));
    QVERIFY(dotted.match(QString::fromStdString(form.ipText())).hasMatch());
}

void TestForm1Start::alignment_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("horizontal");
    QTest::newRow("Label1") << QStringLiteral("Label1") << int(Qt::AlignRight);
    QTest::newRow("Label2") << QStringLiteral("Label2") << int(Qt::AlignRight);
    QTest::newRow("Label3") << QStringLiteral("Label3") << int(Qt::AlignRight);
    QTest::newRow("statusLabel") << QStringLiteral("statusLabel") << int(Qt::AlignHCenter);
}

void TestForm1Start::alignment() {
    QFETCH(QString, name);
    QFETCH(int, horizontal);
    ui::Form1 form;
    const auto* label = form.findChild<QLabel*>(name);
    QVERIFY(label != nullptr);
    // The mask drops the vertical bits, so a label aligned right and vertically centred still
    // compares equal to Qt::AlignRight alone.
    QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), horizontal);
}

void TestForm1Start::defaultFontEverywhere() {
    ui::Form1 form;
    // Qt sets this attribute when setFont() is called on the widget itself, so even an explicit
    // font that happens to equal the default is caught.
    QVERIFY(!form.testAttribute(Qt::WA_SetFont));
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), qPrintable(widget->objectName()));
        // Qt can keep a separate default font for a widget class, so each widget is compared with
        // the default for its own class. This also catches a font inherited from a parent.
        QCOMPARE(widget->font(), QApplication::font(widget));
    }
}

void TestForm1Start::passwordIsMasked_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << QStringLiteral("abcde");
    QTest::newRow("query characters and blanks") << QStringLiteral("a&b=c #d e");
    // This row separates characters from bytes: the word has 8 characters but 10 bytes in UTF-8.
    // passwordText() must return the 10 bytes, while the field shows 8 mask characters.
    QTest::newRow("non-ASCII") << QStringLiteral("pässwörd");
}

void TestForm1Start::passwordIsMasked() {
    QFETCH(QString, typed);
    ui::Form1 form;
    auto* field = form.findChild<QLineEdit*>(QStringLiteral("passwordTextBox"));
    QVERIFY(field != nullptr);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // Without this the typed text would be added to whatever default password the field already
    // holds.
    field->clear();
    typeText(field, typed);
    QCOMPARE(form.passwordText(), typed.toStdString());
    QCOMPARE(field->displayText().size(), typed.size());
    // The length check above would also pass for plain text, so each displayed character is tested
    // for not being one of those typed.
    for (const QChar shown : field->displayText()) {
        QVERIFY2(!typed.contains(shown), "a typed character is shown unmasked");
    }
}

void TestForm1Start::typedSettingsReachTheLogicUnchanged_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    // The rows hold input that a trimming or validating field would alter: the blanks around the
    // address must survive, and "eighty" must be accepted as a port.
    QTest::newRow("address with blanks") << QStringLiteral("ipTextBox") << QStringLiteral(" 127.0.0.7 ");
    QTest::newRow("host name") << QStringLiteral("ipTextBox") << QStringLiteral("relais-küche");
    QTest::newRow("port") << QStringLiteral("portTextBox") << QStringLiteral("8080");
    QTest::newRow("port that is no number") << QStringLiteral("portTextBox") << QStringLiteral("eighty");
    // A cleared port field must read as empty and not fall back to 6363.
    QTest::newRow("empty port") << QStringLiteral("portTextBox") << QString();
}

void TestForm1Start::typedSettingsReachTheLogicUnchanged() {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    ui::Form1 form;
    auto* field = form.findChild<QLineEdit*>(name);
    QVERIFY(field != nullptr);
    field->clear();
    typeText(field, typed);
    // Every name but ipTextBox is read through portText(), so a row for a third field needs a
    // branch of its own here.
    const std::string read = name == QStringLiteral("ipTextBox") ? form.ipText() : form.portText();
    QCOMPARE(read, typed.toStdString());
}

void TestForm1Start::focusStartsOnRefresh() {
    ui::Form1 form;
    form.show();
    // Qt reports a focus widget only for an active window, so showing the form is not enough for
    // the focus tests.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The focus can arrive a little after the window becomes active, so it is polled for instead
    // of being read once.
    QVERIFY(QTest::qWaitFor([] { return focusName() == QStringLiteral("connectButton"); }));
}

void TestForm1Start::tabWalksTheTabIndexOrder() {
    ui::Form1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // tabSequence is only right when the walk starts on connectButton, so the first Tab must wait
    // for the focus to be there.
    QVERIFY(QTest::qWaitFor([] { return focusName() == QStringLiteral("connectButton"); }));
    QStringList visited;
    for (qsizetype step = 0; step < tabSequence.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusName();
    }
    QCOMPARE(visited, tabSequence);
    // nextInFocusChain agrees, skipping what takes no Tab focus.
    QStringList chain;
    const QWidget* widget = form.findChild<QWidget*>(QStringLiteral("connectButton"));
    // The focus chain is a ring. Missing stops would make names repeat and so spoil the
    // comparison, and the limit of 200 hops ends the walk if hardly any widget accepts Tab.
    for (int hops = 0; chain.size() < tabSequence.size() && hops < 200; ++hops) {
        widget = widget->nextInFocusChain();
        // The bit test accepts Qt::StrongFocus and Qt::WheelFocus too, since both include
        // Qt::TabFocus. The form belongs to its own chain and is left out by address.
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget != &form) {
            chain << widget->objectName();
        }
    }
    QCOMPARE(chain, tabSequence);
}

void TestForm1Start::backtabWalksBack() {
    ui::Form1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(QTest::qWaitFor([] { return focusName() == QStringLiteral("connectButton"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Backwards from connectButton come the entries before it in tabSequence: Picture1, then
    // relay16.
    QCOMPARE(focusName(), QStringLiteral("Picture1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusName(), QStringLiteral("relay16"));
}

void TestForm1Start::framesAndLabelsTakeNoFocus_data() {
    QTest::addColumn<QString>("name");
    // Picture1 is a QLabel as well but is missing here on purpose, because it is one of the Tab
    // stops.
    for (const char* name : {"relaysFrame", "settingsFrame", "Label1", "Label2", "Label3", "statusLabel"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestForm1Start::framesAndLabelsTakeNoFocus() {
    QFETCH(QString, name);
    ui::Form1 form;
    const auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // NoFocus says more than being absent from the Tab order: it also rules out taking the focus
    // by a click.
    QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
}

void TestForm1Start::artworkIs24BitRgb_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    // Each @2x file must be exactly twice its partner in both directions, as 135 x 27 becomes 270
    // x 54. The U suffix gives the values the column's type, quint32, which QtTest checks.
    QTest::newRow("icon") << QStringLiteral(":/artwork/icon.png") << 32U << 32U;
    QTest::newRow("icon@2x") << QStringLiteral(":/artwork/icon@2x.png") << 64U << 64U;
    QTest::newRow("banner") << QStringLiteral(":/artwork/banner.png") << 135U << 27U;
    QTest::newRow("banner@2x") << QStringLiteral(":/artwork/banner@2x.png") << 270U << 54U;
}

void TestForm1Start::artworkIs24BitRgb() {
    QFETCH(QString, path);
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // The raw bytes are parsed because a decoded QImage tells its format in memory, not the colour
    // type stored in the file.
    const PngHeader header = pngHeader(file.readAll());
    QCOMPARE(header.width, width);
    QCOMPARE(header.height, height);
    // 8 bits for each of the three channels of colour type 2 make the 24 bits per pixel.
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, 2); // RGB, no alpha
}

void TestForm1Start::windowIconHasBothSizes() {
    ui::Form1 form;
    const QIcon icon = form.windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).size(), QSize(32, 32));
    // The size asked for is in logical pixels, while size() of the result counts device pixels: 32
    // at ratio 2.0 gives 64.
    const QPixmap sharp = icon.pixmap(QSize(32, 32), 2.0);
    QCOMPARE(sharp.size(), QSize(64, 64));
    // An enlarged 32-pixel icon would pass the size check too, so the pixels are compared with the
    // @2x file. Converting both sides to RGB32 keeps a mere difference of format from failing the
    // comparison.
    QCOMPARE(sharp.toImage().convertToFormat(QImage::Format_RGB32),
             QImage(QStringLiteral(":/artwork/icon@2x.png")).convertToFormat(QImage::Format_RGB32));
}

void TestForm1Start::bannerIsShownForTheScreensPixelRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("source");
    QTest::newRow("1x") << 1.0 << QStringLiteral(":/artwork/banner.png");
    QTest::newRow("2x") << 2.0 << QStringLiteral(":/artwork/banner@2x.png");
}

void TestForm1Start::bannerIsShownForTheScreensPixelRatio() {
    QFETCH(qreal, ratio);
    QFETCH(QString, source);
    const QPixmap banner = ui::bannerPixmap(ratio);
    // The logical size is the same for both rows: 135 x 27 at ratio 1, and 270 x 54 divided by 2
    // at ratio 2.
    QCOMPARE(banner.deviceIndependentSize().toSize(), QSize(135, 27));
    QCOMPARE(banner.devicePixelRatio(), ratio);
    // The picture drawn from the file for that ratio, not a scaled copy of the other one.
    QCOMPARE(banner.toImage().convertToFormat(QImage::Format_RGB32),
             QImage(source).convertToFormat(QImage::Format_RGB32));
}

void TestForm1Start::picture1ShowsTheBanner() {
    ui::Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto* picture = form.findChild<QLabel*>(QStringLiteral("Picture1"));
    QVERIFY(picture != nullptr);
    const QPixmap shown = picture->pixmap();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(135, 27));
    // The expected ratio is taken from the label itself, so the test holds on whatever screen it
    // runs.
    QCOMPARE(shown.devicePixelRatio(), picture->devicePixelRatioF());
}

// The macro supplies main() with a QApplication. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestForm1Start)
#include "tst_form1_start.moc"
