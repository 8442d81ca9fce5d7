// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The scripted peer is only useful if it can never hold a test up: whatever it is doing with a client,
// its destructor ends it at once. Held connections and answers made from the request are checked here
// too, since the simulator's --hang and the benchmarks' module rest on them.
#include "fault_script.h"
#include "loopback_client.h"

#include <QElapsedTimer>
#include <QTest>
#include <array>
#include <optional>
#include <string_view>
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

// Everything the peer sends until it closes; nullopt when the connection fails or stalls.
std::optional<std::string> readToEnd(const faults::UniqueFd& socket) {
    std::string received;
    std::array<char, 4096> buffer{};
    while (true) {
        const auto got = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
        if (got == 0) {
            return received;
        }
        if (got < 0) {
            return std::nullopt;
        }
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

class ScriptedPeerTest : public QObject {
    Q_OBJECT

private slots:
    void destructorEndsAHeldConnection_data();
    void destructorEndsAHeldConnection();
    void heldConnectionsCloseAfterTheirTime();
    void answersMadeFromTheTarget_data();
    void answersMadeFromTheTarget();
    void answersWithoutKeepingHeads();
};

void ScriptedPeerTest::destructorEndsAHeldConnection_data() {
    QTest::addColumn<faults::Script>("script");
    QTest::addColumn<int>("heads"); // request heads recorded by then

    QTest::newRow("pausing after the request") << faults::Script{true, {faults::Pause{60s}}} << 1;
    QTest::newRow("pausing with the request unread") << faults::Script{false, {faults::Pause{60s}}} << 0;
    // More than the socket buffers hold, to a client that reads nothing: the send has to wait.
    QTest::newRow("sending to a client that does not read")
        << faults::Script{true, {faults::Send{std::string(std::size_t{16} << 20, 'x')}}} << 1;
    QTest::newRow("holding the connection unread") << faults::Script{false, {sim::Hold{60s}}} << 0;
}

void ScriptedPeerTest::destructorEndsAHeldConnection() {
    QFETCH(faults::Script, script);
    QFETCH(int, heads);

    auto server = std::make_unique<faults::ScriptedPeer>(script);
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

// Each held connection is closed its own hold time after it came, while the peer takes the next ones.
void ScriptedPeerTest::heldConnectionsCloseAfterTheirTime() {
    constexpr auto holdTime = 400ms;
    const faults::ScriptedPeer peer(faults::Script{false, {sim::Hold{holdTime}}});
    QVERIFY(peer.listening());
    const support::ConnectOptions options{5s, 0};

    QElapsedTimer clock;
    clock.start();
    const faults::UniqueFd first = support::connectToLoopback(peer.port(), options);
    const faults::UniqueFd second = support::connectToLoopback(peer.port(), options);
    QVERIFY(first.valid() && second.valid());
    QVERIFY(QTest::qWaitFor([&] { return peer.connections() == 2; }, 300));
    for (const faults::UniqueFd* client : {&first, &second}) {
        QCOMPARE(readToEnd(*client), std::optional<std::string>(""));
    }
    const qint64 elapsedMs = clock.elapsed();
    QVERIFY2(elapsedMs >= 350 && elapsedMs < 1500, qPrintable(QString::number(elapsedMs)));
    QVERIFY(peer.requestHeads().empty());
}

void ScriptedPeerTest::answersMadeFromTheTarget_data() {
    QTest::addColumn<std::string>("requestLine");
    QTest::addColumn<std::string>("target");

    QTest::newRow("state request") << std::string("GET /current_state.xml?pw=x& HTTP/1.1")
                                   << std::string("/current_state.xml?pw=x&");
    QTest::newRow("no target in the line") << std::string("GARBAGE") << std::string();
}

void ScriptedPeerTest::answersMadeFromTheTarget() {
    QFETCH(std::string, requestLine);
    QFETCH(std::string, target);

    std::string answer;
    const faults::ScriptedPeer peer(faults::Script{true, {sim::Respond{[&answer](std::string_view asked) {
                                                       answer =
                                                           "HTTP/1.1 200 OK\r\n\r\n" + std::string(asked);
                                                       return std::string_view(answer);
                                                   }}}});
    QVERIFY(peer.listening());
    const faults::UniqueFd client = support::connectToLoopback(peer.port(), support::ConnectOptions{5s, 0});
    QVERIFY(client.valid());
    const std::string request = requestLine + "\r\nHost: 127.0.0.1\r\n\r\n";
    QCOMPARE(::send(client.get(), request.data(), request.size(), MSG_NOSIGNAL),
             static_cast<ssize_t>(request.size()));

    QCOMPARE(readToEnd(client), std::optional<std::string>("HTTP/1.1 200 OK\r\n\r\n" + target));
    QCOMPARE(peer.requestLines(), std::vector<std::string>{requestLine});
}

// A peer that keeps no heads still reads each one and answers from its target.
void ScriptedPeerTest::answersWithoutKeepingHeads() {
    faults::Script script{true, {sim::Respond{[](std::string_view asked) {
                              return asked == "/x" ? std::string_view("HTTP/1.1 204 No Content\r\n\r\n")
                                                   : std::string_view();
                          }}}};
    script.keepRequestHeads = false;
    const faults::ScriptedPeer peer(script);
    QVERIFY(peer.listening());

    for (int i = 0; i < 3; ++i) {
        const faults::UniqueFd client =
            support::connectToLoopback(peer.port(), support::ConnectOptions{5s, 0});
        QVERIFY(client.valid());
        const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QCOMPARE(::send(client.get(), request.data(), request.size(), MSG_NOSIGNAL),
                 static_cast<ssize_t>(request.size()));
        QCOMPARE(readToEnd(client), std::optional<std::string>("HTTP/1.1 204 No Content\r\n\r\n"));
    }
    QCOMPARE(peer.connections(), 3);
    QVERIFY(peer.requestHeads().empty());
}

QTEST_GUILESS_MAIN(ScriptedPeerTest)
#include "tst_scripted_peer.moc"
