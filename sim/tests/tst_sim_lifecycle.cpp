// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "child_process.h"
#include "plain_sockets.h"
#include "sim/base/loopback_socket.h"
#include "sim_test_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace simtest;

namespace {

// The defaults describe a run without a result. Check finished before exitCode, because -1 also
// stands for a run that gave no exit code.
struct Finished {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the simulator to its end; it is killed (and reported unfinished) if it is still running after 5 s.
Finished runToEnd(const QStringList& arguments) {
    // A missing exit code becomes -1. None of the codes expected below (0, 1 and 2) equals it, so
    // a killed run cannot pass such a comparison.
    const support::Finished run = support::runToEnd(SimProcess::program(), arguments, 5s);
    return Finished{run.ended, run.exitCode.value_or(-1), QString::fromUtf8(run.output),
                    QString::fromUtf8(run.errors)};
}

// Who is connected to the simulator when the stop signal comes.
enum class Clients {
    // With this value stopsOnSignal() takes none of its client branches and sends the signal as
    // soon as the simulator has started.
    none,
    waitingForAnswer, // one request sent, its answer not yet come
    tricklingHead,    // one connection, served once, now sending its next request head a byte at a time
    idleAfterAnswers, // several connections, each answered once and kept open without a word since
};

// A request that asks for the connection to stay open after the answer.
std::string keptOpenRequest() {
    // HTTP/1.1 keeps a connection open unless a header says otherwise, so there is no Connection
    // header. The empty line ends the head, and a GET has no body to follow.
    return "GET " + stateQuery(defaultPassword) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// strerror's text as the simulator prints it: it never sets a locale, so its messages are the C locale's.
QString systemMessage(int error) {
    // locale_t is itself a pointer type, while unique_ptr wants the type pointed to, hence
    // remove_pointer_t. Plain strerror() would follow this test's own locale, which Qt's
    // application object takes from the environment, and could give a translated text.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> cLocale(
        ::newlocale(LC_ALL_MASK, "C", nullptr), &::freelocale);
    // The text is copied into the QString before cLocale is freed. Without a locale the result is
    // empty, so the comparison in portInUse() fails instead of matching by chance.
    return cLocale ? QString::fromUtf8(::strerror_l(error, cLocale.get())) : QString();
}

// The sockets a process holds open, as its descriptor table shows them.
qint64 heldSockets(qint64 pid) {
    // Each entry here is a symbolic link for one descriptor. A socket's link names no real file,
    // so Qt lists it only with QDir::System. Once the process is gone the list is empty and the
    // count is 0.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QFileInfoList entries = descriptors.entryInfoList(QDir::Files | QDir::System);
    // Qt turns the link's text into an absolute path, for example "socket:[4711]" into
    // "/proc/123/fd/socket:[4711]". The test therefore looks for the marker anywhere in the target
    // and not at its start.
    return std::ranges::count_if(entries, [](const QFileInfo& entry) {
        return entry.symLinkTarget().contains(QLatin1String("socket:"));
    });
}

} // namespace

// Lets the enum travel through the test data table, from addColumn() to QFETCH. The macro
// specialises a Qt template, so it must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Clients)

// Start, stop and the command line.
class TestSimLifecycle : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: it calls the one ending in _data first, then runs its partner
    // once for every row. Renaming one of a pair without the other leaves QFETCH without its
    // columns.
    void stopsOnSignal_data();
    void stopsOnSignal();
    void badOptions_data();
    void badOptions();
    void help();
    void portInUse_data();
    void portInUse();
};

// Combines simulator modes, the two stop signals and client situations. stopsOnSignal() holds all
// rows to the same result, so a new row needs no expectation of its own, but its client situation
// must have a branch there.
void TestSimLifecycle::stopsOnSignal_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<Clients>("clients");

    const QStringList none;
    // 20 s is far beyond the 1 s allowed for stopping, so a simulator that sat out the delay
    // before exiting would fail the row.
    const QStringList delay{QStringLiteral("--delay-ms"), QStringLiteral("20000")};
    const QStringList hang{QStringLiteral("--hang")};
    const QStringList close{QStringLiteral("--close")};
    const Clients waiting = Clients::waitingForAnswer;
    QTest::newRow("idle, SIGTERM") << none << SIGTERM << Clients::none;
    QTest::newRow("idle, SIGINT") << none << SIGINT << Clients::none;
    QTest::newRow("after requests, SIGTERM") << none << SIGTERM << waiting;
    QTest::newRow("delaying an answer, SIGTERM") << delay << SIGTERM << waiting;
    QTest::newRow("delaying an answer, SIGINT") << delay << SIGINT << waiting;
    QTest::newRow("a client trickling its head, SIGTERM") << none << SIGTERM << Clients::tricklingHead;
    QTest::newRow("a client trickling its head, SIGINT") << none << SIGINT << Clients::tricklingHead;
    QTest::newRow("kept-open connections, SIGTERM") << none << SIGTERM << Clients::idleAfterAnswers;
    QTest::newRow("hanging, SIGTERM") << hang << SIGTERM << Clients::none;
    QTest::newRow("holding a connection, SIGTERM") << hang << SIGTERM << waiting;
    QTest::newRow("holding a connection, SIGINT") << hang << SIGINT << waiting;
    QTest::newRow("closing, SIGTERM") << close << SIGTERM << waiting;
}

// Brings the clients into the row's state, confirms that state, and only then sends the signal.
// The clients stay in scope until the checks are done, so the simulator has to stop while they are
// still there, with exit code 0, in under a second and with nothing on stderr.
void TestSimLifecycle::stopsOnSignal() {
    QFETCH(QStringList, arguments);
    QFETCH(int, signalNumber);
    QFETCH(Clients, clients);

    SimProcess sim(arguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // Declared before the thread that writes it. Locals are destroyed in reverse order and a
    // jthread joins in its destructor, so the flag outlives the thread even when a failed check
    // returns early.
    std::atomic<bool> answered = false;
    std::jthread client;
    std::optional<TricklingClient> trickling;
    std::vector<PlainConnection> keptOpen;
    if (clients == Clients::tricklingHead) {
        // Answered once first, so that the simulator is surely reading this connection when it trickles.
        PlainConnection connection(sim.port(), 5s);
        QVERIFY(connection.send(keptOpenRequest()));
        QVERIFY(connection.readAnswer().starts_with("HTTP/1.1 200 "));
        // The connection moves into the trickling client, so the second head goes over the same
        // socket that was just answered. Waiting for a sent() count of 3 puts the signal in the
        // middle of a request head, not between two requests.
        trickling.emplace(std::move(connection), endlessHead(stateQuery(defaultPassword)), 100ms);
        QVERIFY(QTest::qWaitFor([&] { return trickling->sent() >= 3; }, 5000));
    } else if (clients == Clients::idleAfterAnswers) {
        // As many as the fewest workers cpp-httplib's own pool ever has, each of them waiting on one.
        constexpr int connections = 8;
        for (int i = 0; i < connections; ++i) {
            // The reference is good for this round only: the next emplace_back may reallocate the
            // vector and move the connections. The vector itself keeps all eight open until the
            // function returns.
            PlainConnection& connection = keptOpen.emplace_back(sim.port(), 5s);
            QVERIFY(connection.send(keptOpenRequest()));
            QVERIFY(connection.readAnswer().starts_with("HTTP/1.1 200 "));
        }
    } else if (clients == Clients::waitingForAnswer) {
        // Counted before the client thread starts. Taken later, the figure could already include
        // the new connection, and the wait for a higher count would run out.
        const qint64 socketsBefore = heldSockets(sim.processId());
        // The port is copied and the flag is captured by reference, so the thread does not touch
        // sim, which the main thread goes on using.
        client = std::jthread([port = sim.port(), &answered] {
            httplib::Client http("127.0.0.1", port);
            // Longer than the 20 s delay, so the client does not give up by itself while the test
            // wants it waiting.
            http.set_read_timeout(30s);
            http.Get(stateQuery(defaultPassword));
            // Set whatever Get() returned, an error included. It means that the call is over, not
            // that an answer came, which is what the --close row needs.
            answered = true;
        });
        // The signal must find the connection taken: the HTTP server logs it, --close has reset it by
        // then, and --hang holds one socket more than before.
        if (arguments.contains(QStringLiteral("--close"))) {
            QVERIFY(QTest::qWaitFor([&] { return answered.load(); }, 5000));
        } else if (arguments.contains(QStringLiteral("--hang"))) {
            QVERIFY(QTest::qWaitFor([&] { return heldSockets(sim.processId()) > socketsBefore; }, 5000));
        } else {
            QCOMPARE(sim.requestLog(1, 5000).size(), 1);
        }
    }
    // Started right before the signal, so the simulator's start and the clients' preparation do
    // not count towards the limit.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(static_cast<pid_t>(sim.processId()), signalNumber), 0);
    // The fixture's stop() would only send SIGTERM itself after this wait runs out.
    QVERIFY(QTest::qWaitFor([&] { return sim.processId() == 0; }, 3000));
    // Read before stop(), so the fixture's own work is left out. The wait above is longer than the
    // limit below on purpose of reporting: a simulator that needs 1500 ms passes the wait and then
    // fails with its time in the message.
    const qint64 elapsed = timer.elapsed();
    sim.stop();
    // A process ended by the signal's default action does not exit with 0, so this shows that the
    // simulator caught the signal and left in order.
    QCOMPARE(sim.exitCode(), std::optional<int>(0));
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("stopped after %1 ms").arg(elapsed)));
    QVERIFY2(sim.errorOutput().isEmpty(), qPrintable(sim.errorOutput()));
}

// Each row gives a command line and the exact first line of its complaint. badOptions() puts
// "--port 0" in front, so a row's arguments are not the whole command line.
void TestSimLifecycle::badOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // the first line on stderr, after "relay-module-sim: "

    // The messages are read as UTF-8 because some of them quote relay names such as "Küche" or
    // "Насос".
    const auto row = [](const char* tag, const QStringList& arguments, const char* message) {
        QTest::newRow(tag) << arguments << QString::fromUtf8(message);
    };
    row("unknown option", {QStringLiteral("--bogus")}, "unknown option: --bogus");
    row("unknown option with a value", {QStringLiteral("--bogus=1")}, "unknown option: --bogus=1");
    row("unknown short option", {QStringLiteral("-x")}, "unknown option: -x");
    row("bare word", {QStringLiteral("relay")}, "unexpected argument: relay");
    // The 1 is consumed as the port, so only "extra" is left over. In the next row "on" is left
    // over because --log-secrets takes no value.
    row("word after a value", {QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("extra")},
        "unexpected argument: extra");
    row("word after a flag", {QStringLiteral("--log-secrets"), QStringLiteral("on")},
        "unexpected argument: on");
    row("word before options", {QStringLiteral("foo"), QStringLiteral("--hang")}, "unexpected argument: foo");
    row("lone dash", {QStringLiteral("-")}, "unexpected argument: -");
    row("port without value", {QStringLiteral("--port")}, "--port needs a value");
    // 65535 is the largest 16-bit port number, so 65536 is the first value out of range.
    row("port too large", {QStringLiteral("--port"), QStringLiteral("65536")},
        "--port needs a number from 0 to 65535");
    row("port not a number", {QStringLiteral("--port"), QStringLiteral("http")},
        "--port needs a number from 0 to 65535");
    row("port negative", {QStringLiteral("--port=-1")}, "--port needs a number from 0 to 65535");
    // 0 and 17 lie just outside the valid relay numbers 1 to 16, one on either side.
    row("name for relay 0", {QStringLiteral("--name"), QStringLiteral("0=Pump")},
        "--name needs N=TEXT with N from 1 to 16");
    row("name for relay 17", {QStringLiteral("--name"), QStringLiteral("17=Pump")},
        "--name needs N=TEXT with N from 1 to 16");
    row("name without number", {QStringLiteral("--name"), QStringLiteral("Pump")},
        "--name needs N=TEXT with N from 1 to 16");
    row("state 2", {QStringLiteral("--state"), QStringLiteral("3=2")},
        "--state needs N=0 or N=1 with N from 1 to 16");
    row("state without value", {QStringLiteral("--state"), QStringLiteral("3")},
        "--state needs N=0 or N=1 with N from 1 to 16");
    // The word after --delay-ms counts as its value even though it begins with a dash. Otherwise
    // the complaint would be about an unknown option -5.
    row("delay negative", {QStringLiteral("--delay-ms"), QStringLiteral("-5")},
        "--delay-ms needs a number of milliseconds");
    row("delay not a number", {QStringLiteral("--delay-ms"), QStringLiteral("soon")},
        "--delay-ms needs a number of milliseconds");
    row("status below 200", {QStringLiteral("--status"), QStringLiteral("99")},
        "--status needs an HTTP status code from 200 to 599");
    row("status above 599", {QStringLiteral("--status"), QStringLiteral("600")},
        "--status needs an HTTP status code from 200 to 599");
    row("body file missing", {QStringLiteral("--body"), QStringLiteral("/nonexistent/dir/body.xml")},
        "cannot read --body file /nonexistent/dir/body.xml");
    row("hang time not a number",
        {QStringLiteral("--hang"), QStringLiteral("--hang-ms"), QStringLiteral("long")},
        "--hang-ms needs a number of milliseconds");
    row("hang and close", {QStringLiteral("--hang"), QStringLiteral("--close")},
        "--hang and --close exclude each other");

    const QString charset = QStringLiteral("--charset");
    const char* charsetName =
        "--charset needs a name of letters, digits, '.', '_' and '-', starting with a letter";
    // This name has the permitted form and fails only at iconv. The rows that expect charsetName
    // fail on the form of the name, which gives a different message.
    row("charset unknown", {charset, QStringLiteral("NO-SUCH-SET")},
        "--charset NO-SUCH-SET: not a character set iconv knows");
    row("charset unknown, with --hang", {QStringLiteral("--hang"), charset, QStringLiteral("latin-9000")},
        "--charset latin-9000: not a character set iconv knows");
    row("charset without value", {charset}, "--charset needs a value");
    // An empty value after the equals sign is a value of the wrong form, while the row above has
    // no value at all, hence the two messages.
    row("charset empty", {QStringLiteral("--charset=")}, charsetName);
    row("charset with iconv's suffix", {charset, QStringLiteral("ISO-8859-1//TRANSLIT")}, charsetName);
    row("charset with a space", {charset, QStringLiteral("UTF 8")}, charsetName);
    row("charset with a parameter", {charset, QStringLiteral("utf-8; x=y")}, charsetName);
    row("charset starting with a digit", {charset, QStringLiteral("8859-1")}, charsetName);
    row("name outside the charset",
        {charset, QStringLiteral("ISO-8859-1"), QStringLiteral("--name"), QStringLiteral(u"7=Насос")},
        "relay 7's name \"Насос\" cannot be encoded in ISO-8859-1; give it another with --name 7=TEXT");
    // Here the name comes before the character set, unlike the row above, so the check must not
    // depend on their order. The first equals sign ends the option and the second ends the relay
    // number: "--name=16=5 €" gives relay 16 the name "5 €".
    row("euro sign outside ISO-8859-1",
        {QStringLiteral("--name=16=5 €"), charset, QStringLiteral("ISO-8859-1")},
        "relay 16's name \"5 €\" cannot be encoded in ISO-8859-1; give it another with --name 16=TEXT");
    // No --name is given: the built-in names must fit the character set too, and KOI8-R has no
    // "ü".
    row("default name outside the charset", {charset, QStringLiteral("KOI8-R")},
        "relay 5's name \"Küche\" cannot be encoded in KOI8-R; give it another with --name 5=TEXT");
}

void TestSimLifecycle::badOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // "--port 0" first: should a bad option be accepted, the simulator binds nothing fixed.
    const Finished run = runToEnd(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    // Checked first, because a run that had to be killed has no exit code worth comparing.
    QVERIFY2(run.finished, "the simulator accepted the arguments and kept running");
    // 2 stands for a bad command line; portInUse() expects 1 for a port that cannot be taken.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(!run.out.contains(QStringLiteral("listening")), qPrintable(run.out));
    // Section 0 is the text before the first line break, so further lines on stderr do not matter
    // here.
    QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), QStringLiteral("relay-module-sim: ") + message);
}

void TestSimLifecycle::help() {
    const Finished run = runToEnd({QStringLiteral("--help")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // Besides the options, the help must mention the stop signal, the layout of a request log line
    // and the wording of one error, so changing any of these texts means changing this list.
    const QStringList options{QStringLiteral("--port"),
                              QStringLiteral("--password"),
                              QStringLiteral("--name"),
                              QStringLiteral("--state"),
                              QStringLiteral("--log-secrets"),
                              QStringLiteral("--delay-ms"),
                              QStringLiteral("--status"),
                              QStringLiteral("--body"),
                              QStringLiteral("--content-type"),
                              QStringLiteral("--hang"),
                              QStringLiteral("--hang-ms"),
                              QStringLiteral("--close"),
                              QStringLiteral("--help"),
                              QStringLiteral("--charset"),
                              QStringLiteral("SIGTERM"),
                              QStringLiteral("ADDRESS:PORT METHOD TARGET"),
                              QStringLiteral("unexpected argument")};
    for (const QString& option : options) {
        QVERIFY2(run.out.contains(option), qPrintable(option + QStringLiteral(" is not documented")));
    }
    QVERIFY2(run.out.contains(defaultPassword), "the default password is not shown");
}

void TestSimLifecycle::portInUse_data() {
    QTest::addColumn<bool>("heldBySimulator"); // otherwise by a plain listening socket
    QTest::addColumn<QStringList>("mode");

    const QStringList http;
    const QStringList hang{QStringLiteral("--hang")};
    const QStringList close{QStringLiteral("--close")};
    QTest::newRow("simulator holds it, HTTP") << true << http;
    QTest::newRow("simulator holds it, --hang") << true << hang;
    QTest::newRow("simulator holds it, --close") << true << close;
    QTest::newRow("plain listener holds it, HTTP") << false << http;
    QTest::newRow("plain listener holds it, --hang") << false << hang;
}

// Holds a port in one of two ways, starts a second simulator on it and expects that one to fail
// with a single exact message. The row's mode options go to the second simulator alone.
void TestSimLifecycle::portInUse() {
    QFETCH(bool, heldBySimulator);
    QFETCH(QStringList, mode);

    // Both possible holders live at function scope. Declared inside the branches, they would
    // release the port before the second simulator tried it.
    std::optional<SimProcess> first;
    sim::LoopbackSocket plain;
    quint16 port = 0;
    if (heldBySimulator) {
        first.emplace();
        QVERIFY2(first->start(), qPrintable(first->errorString()));
        port = first->port();
    } else {
        // Without SO_REUSEADDR, as an unrelated program would hold the port; port 0 when it failed.
        plain = sim::listenOnLoopback(0, {.reuseAddress = false});
        port = plain.port;
    }
    QVERIFY2(port != 0, "could not take a port");

    const Finished second = runToEnd(QStringList{QStringLiteral("--port"), QString::number(port)} + mode);
    QVERIFY2(second.finished, "a second simulator kept running on a taken port");
    QCOMPARE(second.exitCode, 1);
    // The whole of stderr is compared, so any extra output fails too. The first arg() fills %1
    // with the port and the second fills %2 with the system's text.
    QCOMPARE(second.err, QStringLiteral("relay-module-sim: cannot listen on 127.0.0.1:%1: %2\n")
                             .arg(port)
                             .arg(systemMessage(EADDRINUSE)));
    QVERIFY2(!second.out.contains(QStringLiteral("listening")), qPrintable(second.out));
    if (first) { // unharmed
        QString error;
        // A complete fetch after the failed start shows that the first simulator still accepts
        // connections and answers them.
        QVERIFY2(fetchRelays(*first, defaultPassword, error), qPrintable(error));
    }
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below belongs
// to it, because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSimLifecycle)
#include "tst_sim_lifecycle.moc"
