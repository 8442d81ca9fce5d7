// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The real program in a real X server against the simulator: typed settings, Refresh and switching
// relay 7 with real mouse and keyboard input, checked in the simulator's request log and state and in
// the pixels on the screen.
#include "device/relay_count.h"
#include "panel/panel_controller.h"
#include "panel_window.h"
#include "pixel_compare.h"
#include "relay_box_object_name.h"
#include "sim/base/state_document.h"
#include "sim_process.h"
#include "ui/form1.h"
#include "window_layout.h"
#include "x_tools.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <array>
#include <httplib.h>
#include <optional>

namespace {

const QString password = QStringLiteral("wicket9");
constexpr int requestTimeoutMs = 10000;
constexpr int screenTimeoutMs = 10000;
// How long a request that should not come is waited for.
constexpr int quietMs = 500;

// What the simulated module starts with: its default names, and three relays on. Relays that start on
// make the update pass change boxes, which would turn into extra requests if the panel took its own
// changes for clicks.
constexpr std::array<bool, device::relayCount> startsOn{false, false, true,  false, false, false,
                                                        false, false, false, true,  false, false,
                                                        false, false, false, true};

QString moduleName(int relay) {
    return QString::fromStdString(sim::defaultRelayNames().at(static_cast<std::size_t>(relay - 1)));
}

constexpr int relayUnderTest = 7;
const QRect statusLabelRect = ui::windowPixelRect("statusLabel");

QStringList simArguments() {
    QStringList arguments{QStringLiteral("--password"), password};
    for (std::size_t i = 0; i < startsOn.size(); ++i) {
        arguments << QStringLiteral("--state")
                  << QStringLiteral("%1=%2").arg(i + 1).arg(startsOn.at(i) ? 1 : 0);
    }
    return arguments;
}

QAbstractButton* relayButton(QWidget& form, int relay) {
    return form.findChild<QAbstractButton*>(support::relayBoxObjectName(relay));
}

// The regions a screenshot is judged by: the 16 relay boxes (1 … 16) and the status line (0).
QRect regionRect(int region) {
    return region == 0 ? statusLabelRect : layout::relayBoxRect(region);
}

QString regionName(int region) {
    return region == 0 ? QStringLiteral("status line") : QStringLiteral("relay %1").arg(region);
}

bool sameRegion(const QImage& a, const QImage& b, int region) {
    return samePixels(a, b, regionRect(region));
}

QList<int> mismatchingRegions(const QImage& shown, const QImage& expected) {
    QList<int> mismatching;
    for (int region = 0; region <= device::lastRelay; ++region) {
        if (!sameRegion(shown, expected, region)) {
            mismatching << region;
        }
    }
    return mismatching;
}

QString regionNames(const QList<int>& regions) {
    QStringList names;
    for (const int region : regions) {
        names << regionName(region);
    }
    return names.join(QStringLiteral(", "));
}

// The state of relay N in the simulator's own document, nullopt when it has none.
std::optional<int> relayState(const QString& document, int relay) {
    const QRegularExpression pattern(QStringLiteral("<Relay%1>.*?<State>(\\d+)</State>").arg(relay),
                                     QRegularExpression::DotMatchesEverythingOption);
    const auto match = pattern.match(document);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

// A window of the same class, on the same X server with the same fonts, that is never shown: what the
// panel should look like, drawn in this process.
class ReferenceWindow {
public:
    // Applies a state document the way the panel's Refresh does. Its own Load is never raised, so the
    // box changes this makes send no requests.
    void apply(const QString& document, std::string_view status) {
        panel::PanelController(form_).updateValues(document);
        form_.setStatusText(status);
    }

    [[nodiscard]] QString caption(int relay) { return relayButton(form_, relay)->text(); }
    [[nodiscard]] bool checked(int relay) { return relayButton(form_, relay)->isChecked(); }

    [[nodiscard]] QImage image(const QString& fileName) {
        QImage rendered = form_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        rendered.save(artifactPath(fileName));
        return rendered;
    }

private:
    ui::Form1 form_;
};

} // namespace

class PanelEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsWithPlaceholderCaptions();
    void refreshShowsModuleNamesAndStates();
    void switchingRelay7_data();
    void switchingRelay7();

private:
    // Captures the window until all regions look as in the expected image or the time is up.
    struct Capture {
        QImage image;
        QList<int> mismatching;
    };
    [[nodiscard]] Capture captureUntilLike(const QImage& expected, const QString& fileName);

    // Fetches the simulator's state document as a plain client, without the panel's trailing "&" so
    // that these requests stand apart in the log, and waits for the request to be logged.
    [[nodiscard]] std::optional<QString> fetchDocument();

    // The log holds exactly the expected requests, waiting for the last one to arrive; nothing more
    // comes within quietMs.
    void verifyRequestLog();

    SimProcess sim_{simArguments()};
    PanelWindow panel_;
    QStringList expectedLog_;
    QImage atStart_;
    QImage lastShown_;
};

void PanelEndToEndTest::initTestCase() {
    QVERIFY2(xtools::available(QStringLiteral("xdotool")),
             "xdotool is missing: scripts/install-deps installs it");
    QVERIFY2(xtools::available(QStringLiteral("import")),
             "ImageMagick is missing: scripts/install-deps installs it");
    QVERIFY2(password != QStringLiteral(QUORVANE_DEFAULT_PASSWORD),
             "the test's password must differ from the one the panel starts with");
    QVERIFY2(sim_.start(), qPrintable(sim_.errorString()));
    QVERIFY2(panel_.open(), qPrintable(panel_.errorString()));
    QCOMPARE(panel_.geometry().size(), ui::clientSize);
}

void PanelEndToEndTest::cleanupTestCase() {
    panel_.close();
    sim_.stop();
}

PanelEndToEndTest::Capture PanelEndToEndTest::captureUntilLike(const QImage& expected,
                                                               const QString& fileName) {
    Capture capture;
    const QDeadlineTimer deadline(screenTimeoutMs);
    do {
        if (const auto image = xtools::captureWindow(panel_.windowId(), artifactPath(fileName))) {
            capture.image = *image;
            capture.mismatching = mismatchingRegions(capture.image, expected);
            if (capture.mismatching.isEmpty()) {
                break;
            }
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return capture;
}

std::optional<QString> PanelEndToEndTest::fetchDocument() {
    const QString target = QStringLiteral("/current_state.xml?pw=") + password;
    httplib::Client client("127.0.0.1", sim_.port());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto response = client.Get(target.toStdString());
    expectedLog_ << QStringLiteral("GET ") + target;
    sim_.requestLog(static_cast<int>(expectedLog_.size()), requestTimeoutMs);
    if (!response || response->status != 200) {
        return std::nullopt;
    }
    return QString::fromUtf8(response->body);
}

void PanelEndToEndTest::verifyRequestLog() {
    QCOMPARE(sim_.requestLog(static_cast<int>(expectedLog_.size()), requestTimeoutMs), expectedLog_);
    QCOMPARE(sim_.requestLog(static_cast<int>(expectedLog_.size()) + 1, quietMs), expectedLog_);
}

void PanelEndToEndTest::startsWithPlaceholderCaptions() {
    ReferenceWindow reference;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QCOMPARE(reference.caption(relay), placeholderCaption(relay));
        QVERIFY(!reference.checked(relay));
    }

    const Capture shown = captureUntilLike(reference.image(QStringLiteral("reference-at-start.png")),
                                           QStringLiteral("panel-at-start.png"));
    QVERIFY2(!shown.image.isNull(), "cannot capture the window");
    QVERIFY2(shown.mismatching.isEmpty(),
             qPrintable(QStringLiteral("unlike a fresh window: ") + regionNames(shown.mismatching)));
    atStart_ = shown.image;
    lastShown_ = shown.image;
    // No request at start.
    verifyRequestLog();
}

void PanelEndToEndTest::refreshShowsModuleNamesAndStates() {
    QVERIFY(!atStart_.isNull());
    QVERIFY(xtools::replaceFieldText(panel_.centreOf("ipTextBox"), QStringLiteral("127.0.0.1")));
    QVERIFY(xtools::replaceFieldText(panel_.centreOf("portTextBox"), sim_.portText()));
    QVERIFY(xtools::replaceFieldText(panel_.centreOf("passwordTextBox"), password));
    QVERIFY(xtools::click(panel_.centreOf("connectButton")));
    QVERIFY(xtools::movePointer(panel_.offWindow()));

    expectedLog_ << QStringLiteral("GET /current_state.xml?pw=%1&").arg(password);
    QCOMPARE(sim_.requestLog(static_cast<int>(expectedLog_.size()), requestTimeoutMs), expectedLog_);

    const auto document = fetchDocument();
    QVERIFY(document);
    ReferenceWindow reference;
    reference.apply(*document, device::statusSuccess);
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QCOMPARE(reference.caption(relay), moduleName(relay));
        QCOMPARE(reference.checked(relay), startsOn.at(static_cast<std::size_t>(relay - 1)));
    }

    const Capture shown = captureUntilLike(reference.image(QStringLiteral("reference-after-refresh.png")),
                                           QStringLiteral("panel-after-refresh.png"));
    QVERIFY2(!shown.image.isNull(), "cannot capture the window");
    QVERIFY2(shown.mismatching.isEmpty(),
             qPrintable(QStringLiteral("unlike the module's names and states: ") +
                        regionNames(shown.mismatching)));
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        QVERIFY2(!sameRegion(shown.image, atStart_, relay),
                 qPrintable(QStringLiteral("relay %1 still looks as at start").arg(relay)));
    }
    lastShown_ = shown.image;
    verifyRequestLog();
}

void PanelEndToEndTest::switchingRelay7_data() {
    QTest::addColumn<int>("value");
    // In this order: relay 7 is off after Refresh, so the first click ticks it and the second clears it.
    QTest::newRow("tick") << 1;
    QTest::newRow("clear") << 0;
}

void PanelEndToEndTest::switchingRelay7() {
    QFETCH(int, value);
    QVERIFY(!lastShown_.isNull());
    const QImage before = lastShown_;

    QVERIFY(xtools::click(panel_.onScreen(layout::relayIndicatorPoint(relayUnderTest))));
    QVERIFY(xtools::movePointer(panel_.offWindow()));
    expectedLog_ << QStringLiteral("GET /current_state.xml?pw=%1&Relay%2=%3")
                        .arg(password)
                        .arg(relayUnderTest)
                        .arg(value);
    QCOMPARE(sim_.requestLog(static_cast<int>(expectedLog_.size()), requestTimeoutMs), expectedLog_);

    const auto document = fetchDocument();
    QVERIFY(document);
    QCOMPARE(relayState(*document, relayUnderTest), std::optional<int>(value));

    ReferenceWindow reference;
    reference.apply(*document, device::statusSuccess);
    QCOMPARE(reference.checked(relayUnderTest), value == 1);
    // All 16 boxes are compared, relay 7 too although the click gave it the keyboard focus: with no window
    // manager the panel's window never becomes the active one, so Qt draws no focus frame.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const Capture shown = captureUntilLike(reference.image(QStringLiteral("reference-%1.png").arg(tag)),
                                           QStringLiteral("panel-%1.png").arg(tag));
    QVERIFY2(!shown.image.isNull(), "cannot capture the window");
    QVERIFY2(shown.mismatching.isEmpty(),
             qPrintable(QStringLiteral("unlike the module's answer: ") + regionNames(shown.mismatching)));
    QVERIFY2(!sameRegion(shown.image, before, relayUnderTest), "relay 7 looks as before the click");
    lastShown_ = shown.image;
    verifyRequestLog();
}

QTEST_MAIN(PanelEndToEndTest)

#include "tst_panel_e2e.moc"
