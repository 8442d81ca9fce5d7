// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The fault peer is only useful if it can never hold a test up: whatever it is doing with a client,
// its destructor ends it at once.
#include "loopback_client.h"
#include "scripted_server.h"

#include <QElapsedTimer>
#include <QTest>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace {

constexpr qint64 promptMs = 1000;

// A client that connects, sends a request and then neither reads nor closes.
faults::UniqueFd silentClient(std::uint16_t port) {
    faults::UniqueFd socket = support::connectToLoopback(port, support::ConnectOptions{{}, 4096});
    if (!socket.valid()) {
        return {};
    }
    const std::string request = "GET /current_state.xml?pw=x& HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return {};
    }
    return socket;
}

} // namespace

class ScriptedServerTest : public QObject {
    Q_OBJECT

private slots:
    void destructorEndsAHeldConnection_data();
    void destructorEndsAHeldConnection();
};

void ScriptedServerTest::destructorEndsAHeldConnection_data() {
    QTest::addColumn<faults::Script>("script");
    QTest::addColumn<int>("heads"); // request heads recorded by then

    QTest::newRow("pausing after the request") << faults::Script{true, {faults::Pause{60s}}} << 1;
    QTest::newRow("pausing with the request unread") << faults::Script{false, {faults::Pause{60s}}} << 0;
    // More than the socket buffers hold, to a client that reads nothing: the send has to wait.
    QTest::newRow("sending to a client that does not read")
        << faults::Script{true, {faults::Send{std::string(std::size_t{16} << 20, 'x')}}} << 1;
}

void ScriptedServerTest::destructorEndsAHeldConnection() {
    QFETCH(faults::Script, script);
    QFETCH(int, heads);

    auto server = std::make_unique<faults::ScriptedServer>(script);
    QVERIFY(server->listening());
    const faults::UniqueFd client = silentClient(server->port());
    QVERIFY(client.valid());
    QVERIFY(QTest::qWaitFor([&] { return server->connections() == 1; }));
    QVERIFY(QTest::qWaitFor([&] { return static_cast<int>(server->requestHeads().size()) == heads; }));
    if (heads == 1) {
        QCOMPARE(server->requestLines().front(), std::string("GET /current_state.xml?pw=x& HTTP/1.1"));
    }

    QElapsedTimer clock;
    clock.start();
    server.reset();
    QVERIFY2(clock.elapsed() < promptMs, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(ScriptedServerTest)
#include "tst_scripted_server.moc"
