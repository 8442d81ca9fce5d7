// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The panel's Refresh against a server that is not ours: Python's http.server, which labels an XML
// file application/xml without a charset and answers a missing file with an HTML page of its own.
#include "client_probes.h"
#include "fake_view_lines.h"
#include "panel/panel_controller.h"
#include "python_http_server.h"
#include "state_documents.h"

#include <QTest>

using faults::RelayFaces;

namespace {

QByteArray bytesOf(const std::string& bytes) {
    return QByteArray::fromStdString(bytes);
}

} // namespace

class PythonHttpServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refresh_data();
    void refresh();

private:
    device::CurlGlobal curl_;
    PythonHttpServer server_;
};

void PythonHttpServerTest::initTestCase() {
    QVERIFY(curl_.ok());
    QVERIFY2(server_.start(), qPrintable(server_.errorString()));
}

void PythonHttpServerTest::refresh_data() {
    QTest::addColumn<bool>("present"); // false: no file, the server's 404 page
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<RelayFaces>("shown"); // what the boxes show afterwards

    const RelayFaces kitchen = faults::numberedRelays(U"Küche ");
    const std::u32string document = faults::stateDocument(kitchen);
    FakePanelView untouched;
    RelayFaces placeholders;
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        placeholders.at(i) = {untouched.boxes.at(i).caption, untouched.boxes.at(i).state};
    }

    QTest::newRow("UTF-8") << true << bytesOf(faults::utf8(document)) << QStringLiteral("Success") << kitchen;
    QTest::newRow("ISO-8859-1 named by the XML declaration")
        << true << bytesOf(faults::latin1(faults::stateDocument(kitchen, {.encodingLabel = "ISO-8859-1"})))
        << QStringLiteral("Success") << kitchen;
    QTest::newRow("windows-1252 named by the XML declaration")
        << true
        << bytesOf(faults::encoded(faults::stateDocument(kitchen, {.encodingLabel = "windows-1252"}),
                                   "windows-1252"))
        << QStringLiteral("Success") << kitchen;
    QTest::newRow("UTF-16 with a byte-order mark")
        << true << bytesOf("\xFF\xFE" + faults::encoded(document, "UTF-16LE")) << QStringLiteral("Success")
        << kitchen;
    QTest::newRow("ISO-8859-1 that nothing names")
        << true << bytesOf(faults::latin1(document)) << QStringLiteral("Success")
        << faults::numberedRelays(U"K\uFFFDche ");
    // The error page is HTML: the scan finds no relay in it, and no box changes.
    QTest::newRow("no such file") << false << QByteArray() << QStringLiteral("Error") << placeholders;
}

void PythonHttpServerTest::refresh() {
    QFETCH(bool, present);
    QFETCH(QByteArray, file);
    QFETCH(QString, status);
    QFETCH(RelayFaces, shown);

    QVERIFY(present ? server_.serveDocument(file) : server_.removeDocument());
    FakePanelView view;
    view.port = std::to_string(server_.port());
    view.password = "pw";
    CountingObserver handles;
    panel::PanelController controller(view, device::HttpClient(quickLimits, &handles));
    view.connect(controller);
    controller.onLoad();

    controller.onConnectButtonClick();

    QCOMPARE(QString::fromStdString(view.status()), status);
    QCOMPARE(faults::panelLines(view), faults::panelLines(shown));
    QCOMPARE(handles.released, 1);
}

QTEST_GUILESS_MAIN(PythonHttpServerTest)
#include "tst_python_http_server.moc"
