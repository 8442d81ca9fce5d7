// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "client_probes.h"
#include "device/device_request.h"
#include "device/http_client.h"
#include "device/state_scanner.h"
#include "document_text.h"
#include "loopback_client.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using device::DeviceSettings;
using device::HttpClient;
using device::HttpLimits;
using support::describeText;

// Data columns below have these two types, and QTest carries column values through Qt's meta-type
// system, so both have to be declared to it before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using namespace std::chrono_literals;

// The expected targets in requestTarget_data spell this value out, so a change here has to be made
// there too. It holds no character that would be escaped in the query.
const std::string password = "pa55word";

// 1048576 bytes. It must stay constexpr: qsizetype{mebibyte} below is a braced conversion from
// unsigned to signed, which compiles only for a constant known to fit.
constexpr std::size_t mebibyte = std::size_t{1024} * 1024;

// The status writes are kept as a list rather than as the last text, so comparing with a
// one-element list also fails when the status was written twice or not at all.
struct Exchange {
    QString text;
    QStringList statusWrites;
};

// Each call gets a fresh recorder, so writes of an earlier exchange cannot leak into the next
// comparison. The default argument builds a client with the built-in limits for this one call;
// tests that measure time or count handles pass their own.
Exchange request(const DeviceSettings& settings, const std::string& param,
                 const HttpClient& client = HttpClient{}) {
    RecordingStatus status;
    Exchange exchange;
    exchange.text = device::httpRequest(settings, param, status, client);
    exchange.statusWrites = status.writes;
    return exchange;
}

// The port comes from the simulator, so every caller starts it first. Passing another pw than the
// one the simulator was given produces a wrong-password exchange.
DeviceSettings settingsFor(const SimProcess& sim, const std::string& pw = password) {
    return {"127.0.0.1", sim.portText().toStdString(), pw};
}

// Relay N's name and state as the panel would read them from the answer.
struct Relay {
    std::optional<QString> name;
    // Stays empty when the name is missing too, because the state is only scanned after a name was
    // found.
    std::optional<std::int16_t> state;
};
// Walks the scanner from the first relay up to the wanted one, name before state, and stops at the
// first gap. A state in the result therefore means that each relay up to the requested one had
// both a name and a state. After an early stop the name is that of the relay where the walk ended,
// so look at the state before relying on it.
Relay relayIn(const QString& document, device::RelayIndex relay) {
    device::StateScanner scanner(document);
    Relay found;
    for (device::RelayIndex n = device::firstRelay; n <= relay; ++n) {
        const auto name = scanner.scanName(n);
        // toString makes an owned string, so the result does not depend on the scanner, which ends
        // with this function.
        found.name = name ? std::optional(name->toString()) : std::nullopt;
        found.state = found.name ? scanner.scanState() : std::nullopt;
        if (!found.state) {
            break;
        }
    }
    return found;
}

} // namespace

// This has to be a macro: QVERIFY2 reports a failure and returns from the function it stands in,
// which must be the test slot itself. Inside a helper function the slot would carry on without a
// simulator.
#define VERIFY_STARTED(sim) QVERIFY2((sim).start(), qPrintable((sim).errorString()))

// QTest calls each slot ending in _data first and then runs the slot of the same name once per
// row. Nearly all tests follow one path: start a simulator process, send a request to it over
// loopback, then compare the status writes and the returned text, and in some tests also the
// simulator's request log or the number of curl handles. Each run of a slot has its own simulator,
// so relay states do not carry over between rows.
class DeviceRequestTest : public QObject {
    Q_OBJECT

private slots:
    void defaultLimits();
    void requestTarget_data();
    void requestTarget();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void switchesRelay();
    void typedPasswordSwitchesRelay_data();
    void typedPasswordSwitchesRelay();
    void errorStatusBodyIsSuccess_data();
    void errorStatusBodyIsSuccess();
    void decodesBodyByContentType_data();
    void decodesBodyByContentType();
    void unreachable_data();
    void unreachable();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void unansweredConnectionAttemptEndsAtTheConnectLimit();
    void bodySizeCap_data();
    void bodySizeCap();
    void oneHandlePerCall();
    void proxyEnvironmentIgnored();
    void throwingStatusSinkStaysInside();

private:
    std::optional<QString> writeBodyFile(const QByteArray& bytes);

    // A member of the test object, so it exists before the first slot runs and until after the
    // last one, around all requests made here.
    device::CurlGlobal curl_;
    // The directory and the body files in it are removed when the test object is destroyed, so a
    // simulator can read its file at any time during a test.
    QTemporaryDir files_;
};

// Returns the path of a new file holding exactly these bytes, or nullopt when it could not be
// opened or written in full. The counter gives body1, body2 and so on, so no row overwrites the
// file of an earlier one.
std::optional<QString> DeviceRequestTest::writeBodyFile(const QByteArray& bytes) {
    static int counter = 0;
    QFile file(files_.filePath(QStringLiteral("body%1").arg(++counter)));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return std::nullopt;
    }
    // The destructor of file closes it on return and flushes what is still buffered, so the bytes
    // are on disk before a simulator is started with this path.
    return file.fileName();
}

// Pins the limits a client gets when none are passed. A connection that takes the whole 3000 ms
// still leaves 1500 ms of the total for the answer.
void DeviceRequestTest::defaultLimits() {
    const HttpLimits limits;
    QCOMPARE(limits.connectTimeout, 3000ms);
    QCOMPARE(limits.totalTimeout, 4500ms);
    QCOMPARE(limits.maxBodyBytes, mebibyte);
}

// The target as the simulator saw it. What libcurl makes of characters outside a plain query value is
// part of what is checked: it sends "&", "=", quotes and non-ASCII bytes unchanged, and the password's
// "#", "%", "+", "?", blanks and control characters arrive as the %XX the panel made of them.
void DeviceRequestTest::requestTarget_data() {
    QTest::addColumn<std::string>("pw");
    QTest::addColumn<std::string>("param");
    QTest::addColumn<QString>("target");

    // The "&" after the password is there even with no command behind it, so a plain state query
    // ends in "&".
    QTest::newRow("state query") << password << std::string() << "/current_state.xml?pw=pa55word&";
    QTest::newRow("switch on") << password << std::string("Relay12=1")
                               << "/current_state.xml?pw=pa55word&Relay12=1";
    QTest::newRow("switch off") << password << std::string("Relay12=0")
                                << "/current_state.xml?pw=pa55word&Relay12=0";
    QTest::newRow("empty password") << std::string() << std::string("Relay1=1")
                                    << "/current_state.xml?pw=&Relay1=1";
    QTest::newRow("password with & and =")
        << std::string("a&b=c") << std::string("Relay3=1") << "/current_state.xml?pw=a&b=c&Relay3=1";
    // Each "%" becomes "%25", whether or not hex digits follow. Left alone, "%41" would reach the
    // module as "A".
    QTest::newRow("password with percent signs")
        << std::string("%41%zz") << std::string() << "/current_state.xml?pw=%2541%25zz&";
    QTest::newRow("password with other punctuation")
        << std::string("a\"<>\\^`{|}'") << std::string() << "/current_state.xml?pw=a\"<>\\^`{|}'&";
    QTest::newRow("non-ASCII password sent as its UTF-8 bytes")
        << std::string("p\xC3\xA4\xE2\x82\xAC") << std::string("Relay2=1")
        << QString::fromUtf8("/current_state.xml?pw=pä€&Relay2=1");
    // An unescaped "#" would start the URL's fragment, which is not sent to a server: the target
    // would end at "pw=ab" and the relay command would be lost.
    QTest::newRow("# in the password escaped, the command after it kept")
        << std::string("ab#cd") << std::string("Relay12=1") << "/current_state.xml?pw=ab%23cd&Relay12=1";
    QTest::newRow("? in the password escaped")
        << std::string("a?b") << std::string() << "/current_state.xml?pw=a%3Fb&";
    QTest::newRow("+ in the password escaped")
        << std::string("a+b") << std::string() << "/current_state.xml?pw=a%2Bb&";
    QTest::newRow("blank in the password escaped")
        << std::string("pa55 word") << std::string() << "/current_state.xml?pw=pa55%20word&";
    QTest::newRow("trailing blank in the password escaped")
        << std::string("pa55word ") << std::string() << "/current_state.xml?pw=pa55word%20&";
    // With CR and LF as %0D%0A the whole password stays within the request line. Sent raw, they
    // would end that line and turn "X-Injected: 1" into a header of its own.
    QTest::newRow("tab, CR and LF in the password escaped")
        << std::string("a\tb\r\nX-Injected: 1") << std::string()
        << "/current_state.xml?pw=a%09b%0D%0AX-Injected:%201&";
}

// The simulator keeps the fixed password while the row's pw is what was typed, so in many rows the
// module refuses it. That does not matter here, since the target is logged either way.
void DeviceRequestTest::requestTarget() {
    QFETCH(std::string, pw);
    QFETCH(std::string, param);
    QFETCH(QString, target);

    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(password)});
    VERIFY_STARTED(sim);

    const Exchange exchange = request(settingsFor(sim, pw), param);

    QCOMPARE(sim.requestLog(1), QStringList{QStringLiteral("GET ") + target});
    // Right or wrong password, an answer came, so the exchange is a success.
    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Success")});
    QVERIFY(!exchange.text.isEmpty());
}

// URLs that libcurl will not send at all: the single failure path, and nothing reaches the module.
void DeviceRequestTest::refusedBeforeSending_data() {
    QTest::addColumn<std::string>("address");
    QTest::addColumn<std::string>("port"); // "SIM" stands for the simulator's port
    QTest::addColumn<std::string>("pw");

    QTest::newRow("empty address") << std::string() << std::string("SIM") << password;
    QTest::newRow("port not a number") << std::string("127.0.0.1") << std::string("63a") << password;
    QTest::newRow("blank around the address") << std::string(" 127.0.0.1") << std::string("SIM") << password;
}

void DeviceRequestTest::refusedBeforeSending() {
    QFETCH(std::string, address);
    QFETCH(std::string, port);
    QFETCH(std::string, pw);

    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(password)});
    VERIFY_STARTED(sim);
    // The table is filled before the simulator runs, so its real port can only be put in here.
    // With a live port, the address is the only thing left in those rows that can make the request
    // fail.
    if (port == "SIM") {
        port = sim.portText().toStdString();
    }

    CountingObserver handles;
    const Exchange exchange = request({address, port, pw}, "", HttpClient(quickLimits, &handles));

    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Error")});
    QVERIFY2(exchange.text.isEmpty(), qPrintable(describeText(exchange.text)));
    // The handle is created before libcurl turns the URL down, so this failure path has one to
    // release as well.
    QCOMPARE(handles.created, 1);
    QCOMPARE(handles.released, 1);
    QCOMPARE(sim.requestLog(1, 300), QStringList{});
}

// The module's answer to a switching command is its new state document, read through the scanner.
void DeviceRequestTest::switchesRelay() {
    // The name mixes a two-byte UTF-8 letter with an emoji that takes two UTF-16 units, so
    // matching it below also checks that the answer was decoded correctly.
    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(password), QStringLiteral("--name"),
                    QStringLiteral("12=Küche 🔥")});
    VERIFY_STARTED(sim);
    const auto settings = settingsFor(sim);

    // The order matters, as all three requests go to the same simulator, which keeps its relay
    // states. The 0 before shows that the later 1 came from the command, and the last 0 that the
    // relay was switched back.
    const Exchange before = request(settings, "");
    const Exchange on = request(settings, "Relay12=1");
    const Exchange off = request(settings, "Relay12=0");

    for (const auto* exchange : {&before, &on, &off}) {
        QCOMPARE(exchange->statusWrites, QStringList{QStringLiteral("Success")});
        const Relay relay = relayIn(exchange->text, 12);
        QVERIFY2(relay.name && *relay.name == QStringLiteral("Küche 🔥"), qPrintable(exchange->text));
    }
    QCOMPARE(relayIn(before.text, 12).state, std::optional<std::int16_t>(0));
    QCOMPARE(relayIn(on.text, 12).state, std::optional<std::int16_t>(1));
    QCOMPARE(relayIn(off.text, 12).state, std::optional<std::int16_t>(0));
    // The command for relay 12 must leave the others alone. Reaching relay 16 also means that the
    // scanner got through the entries after the changed one.
    QCOMPARE(relayIn(on.text, 16).state, std::optional<std::int16_t>(0));
}

// The simulator started with a password, the same password typed: the module reads exactly what was
// typed and switches the relay. "&" still ends the pw value, as it always has.
void DeviceRequestTest::typedPasswordSwitchesRelay_data() {
    QTest::addColumn<std::string>("pw");
    QTest::addColumn<bool>("switches");

    QTest::newRow("#") << std::string("#") << true;
    QTest::newRow("# inside") << std::string("ab#cd") << true;
    QTest::newRow("% before letters") << std::string("50%off") << true;
    // Sent as "%2523%2541", which the module decodes once, back to "%23%41". Without the escaping
    // it would read "#A" and refuse the password.
    QTest::newRow("% before hex digits") << std::string("%23%41") << true;
    QTest::newRow("+") << std::string("a+b") << true;
    QTest::newRow("blanks around and inside") << std::string(" two words ") << true;
    QTest::newRow("tab") << std::string("a\tb") << true;
    QTest::newRow("=, ?, /, @ and quotes") << std::string("a=b?c/d@e\"f'") << true;
    // The literal is split because a hex escape takes in all hex digits that follow: "\xBCche"
    // would be read as \xBCc and then "he".
    QTest::newRow("non-ASCII") << std::string("K\xC3\xBC"
                                              "che\xE2\x82\xAC")
                               << true;
    QTest::newRow("& ends the value") << std::string("a&b") << false;
}

void DeviceRequestTest::typedPasswordSwitchesRelay() {
    QFETCH(std::string, pw);
    QFETCH(bool, switches);

    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(pw)});
    VERIFY_STARTED(sim);

    const Exchange on = request(settingsFor(sim, pw), "Relay5=1");

    QCOMPARE(on.statusWrites, QStringList{QStringLiteral("Success")});
    // For "a&b" the module reads the password "a" and does not accept it. Its answer then holds no
    // relay states, so the result is nullopt and not 0, although the exchange itself is a success.
    QCOMPARE(relayIn(on.text, 5).state, switches ? std::optional<std::int16_t>(1) : std::nullopt);
    if (switches) {
        // A second query without a command shows that the module kept the new state and did not
        // merely repeat the command in its answer.
        const Exchange after = request(settingsFor(sim, pw), "");
        QCOMPARE(relayIn(after.text, 5).state, std::optional<std::int16_t>(1));
    }
}

// The HTTP status is never looked at: an error page is an answer like any other.
void DeviceRequestTest::errorStatusBodyIsSuccess_data() {
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<std::string>("pw");
    QTest::addColumn<QByteArray>("bodyFile"); // written to a file for --body when not empty
    QTest::addColumn<QString>("expected"); // the whole text, or a part of it when the page is the simulator's

    QTest::newRow("401 wrong password") << QStringList{QStringLiteral("--password"), QStringLiteral("right")}
                                        << std::string("wrong") << QByteArray() << QStringLiteral("401");
    QTest::newRow("500 with a body") << QStringList{QStringLiteral("--status"), QStringLiteral("500")}
                                     << password << QByteArray("<html><body>Internal fault</body></html>\n")
                                     << QStringLiteral("<html><body>Internal fault</body></html>\n");
    QTest::newRow("404 with a body") << QStringList{QStringLiteral("--status"), QStringLiteral("404")}
                                     << password << QByteArray("missing") << QStringLiteral("missing");
    QTest::newRow("503 with the simulator's page")
        << QStringList{QStringLiteral("--status"), QStringLiteral("503")} << password << QByteArray()
        << QStringLiteral("503");
}

void DeviceRequestTest::errorStatusBodyIsSuccess() {
    QFETCH(QStringList, simArguments);
    QFETCH(std::string, pw);
    QFETCH(QByteArray, bodyFile);
    QFETCH(QString, expected);

    // The simulator takes its arguments in its constructor, so the body file has to be written and
    // added to them before that.
    if (!bodyFile.isEmpty()) {
        const auto path = writeBodyFile(bodyFile);
        QVERIFY(path);
        simArguments << QStringLiteral("--body") << *path;
    }
    SimProcess sim(simArguments);
    VERIFY_STARTED(sim);

    const Exchange exchange = request(settingsFor(sim, pw), "");

    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Success")});
    if (bodyFile.isEmpty()) {
        QVERIFY2(exchange.text.contains(expected), qPrintable(exchange.text));
    } else {
        QCOMPARE(exchange.text, expected);
    }
}

// The Content-Type the module sends decides how the body's bytes become text.
void DeviceRequestTest::decodesBodyByContentType_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<std::optional<QString>>("expected"); // nullopt: "Error"

    QTest::newRow("UTF-8") << QByteArray("K\xC3\xBC"
                                         "che")
                           << QStringLiteral("text/xml; charset=utf-8")
                           << std::optional(QStringLiteral("Küche"));
    // The three bytes EF BB BF are the UTF-8 byte-order mark. They must not show up as a character
    // in front of "<a/>".
    QTest::newRow("no charset, byte-order mark")
        << QByteArray("\xEF\xBB\xBF<a/>") << QStringLiteral("text/xml")
        << std::optional(QStringLiteral("<a/>"));
    // In ISO-8859-1 the single byte FC is "ü". The same bytes under charset=utf-8, two rows
    // further down, are invalid.
    QTest::newRow("ISO-8859-1") << QByteArray("K\xFC"
                                              "che")
                                << QStringLiteral("text/xml; charset=ISO-8859-1")
                                << std::optional(QStringLiteral("Küche"));
    // The explicit length 3 is needed on both sides, since without it the strings would end at the
    // NUL and the row would only compare "a".
    QTest::newRow("NUL bytes kept") << QByteArray("a\0b", 3) << QStringLiteral("text/plain")
                                    << std::optional(QString::fromUtf16(u"a\0b", 3));
    // A byte that cannot be decoded does not make the request fail: FC turns into one replacement
    // character and the text around it is kept.
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << QByteArray("K\xFC"
                      "che")
        << QStringLiteral("text/xml; charset=utf-8") << std::optional(QStringLiteral("K\uFFFDche"));
    QTest::newRow("KOI8-R") << QByteArray("\xEE\xC1\xD3\xCF\xD3")
                            << QStringLiteral("text/xml; charset=koi8-r")
                            << std::optional(QStringLiteral("Насос"));
    // FE FF marks big-endian UTF-16 and wins over the charset=utf-8 in the header. The 8 bytes are
    // the mark and three two-byte units, which give "<a>" without the mark.
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xFE\xFF\0<\0a\0>", 8) << QStringLiteral("text/xml; charset=utf-8")
        << std::optional(QStringLiteral("<a>"));
    // With no charset in the header, the encoding named in the XML declaration decides, so FC
    // becomes "ü". The declaration itself stays in the text unchanged.
    QTest::newRow("XML declaration, no charset")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xFC</a>")
        << QStringLiteral("application/xml")
        << std::optional(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ü</a>"));
    // The body is plain ASCII and could be read under nearly any charset, yet a charset name that
    // is not known still ends in "Error" with no text.
    QTest::newRow("unknown charset") << QByteArray("abc")
                                     << QStringLiteral("text/xml; charset=x-no-such-charset")
                                     << std::optional<QString>();
}

void DeviceRequestTest::decodesBodyByContentType() {
    QFETCH(QByteArray, body);
    QFETCH(QString, contentType);
    QFETCH(std::optional<QString>, expected);

    const auto path = writeBodyFile(body);
    QVERIFY(path);
    SimProcess sim({QStringLiteral("--body"), *path, QStringLiteral("--content-type"), contentType});
    VERIFY_STARTED(sim);

    const Exchange exchange = request(settingsFor(sim), "");

    // An expected nullopt stands for both halves of a failure: the "Error" status here and the
    // empty text in the next comparison.
    QCOMPARE(exchange.statusWrites,
             QStringList{expected ? QStringLiteral("Success") : QStringLiteral("Error")});
    QCOMPARE(exchange.text, expected.value_or(QString()));
}

// No answer at all: "Error", the empty text, and the handle still released.
void DeviceRequestTest::unreachable_data() {
    QTest::addColumn<bool>("listening");

    QTest::newRow("closed port") << false;
    QTest::newRow("connection closed unanswered") << true;
}

void DeviceRequestTest::unreachable() {
    QFETCH(bool, listening);

    // Built in both rows but started only in the listening one. There it accepts the connection
    // and closes it without an answer; in the other row the request goes to a port where nothing
    // listens.
    SimProcess sim({QStringLiteral("--close")});
    const support::ClosedPort closed;
    DeviceSettings settings{"127.0.0.1", std::to_string(closed.port()), password};
    if (listening) {
        VERIFY_STARTED(sim);
        settings = settingsFor(sim);
    } else {
        QVERIFY(closed.port() != 0);
    }

    CountingObserver handles;
    const Exchange exchange = request(settings, "Relay1=1", HttpClient(quickLimits, &handles));

    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Error")});
    QVERIFY2(exchange.text.isEmpty(), qPrintable(describeText(exchange.text)));
    QCOMPARE(handles.created, 1);
    QCOMPARE(handles.released, 1);
}

// A module that never answers, or answers too late, ends in "Error" once the client's limit is up.
void DeviceRequestTest::silentServerTimesOut_data() {
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("answers");

    // The 5000 ms are well past the upper bound checked below, so a client that waited for the
    // simulator to give up would fail the test.
    QTest::newRow("never reads or answers")
        << QStringList{QStringLiteral("--hang"), QStringLiteral("--hang-ms"), QStringLiteral("5000")}
        << false;
    // The answer would come after 2500 ms, when the time check below already fails. A pass
    // therefore shows that the client's limit ended the call and not the late answer.
    QTest::newRow("answers after the limit")
        << QStringList{QStringLiteral("--delay-ms"), QStringLiteral("2500")} << false;
    QTest::newRow("answers within the limit")
        << QStringList{QStringLiteral("--delay-ms"), QStringLiteral("300")} << true;
}

void DeviceRequestTest::silentServerTimesOut() {
    QFETCH(QStringList, simArguments);
    QFETCH(bool, answers);

    SimProcess sim(QStringList{QStringLiteral("--password"), QString::fromStdString(password)} +
                   simArguments);
    VERIFY_STARTED(sim);

    // Started only once the simulator is up, so the time its process takes to start is not
    // counted.
    QElapsedTimer clock;
    clock.start();
    const Exchange exchange = request(settingsFor(sim), "", HttpClient(quickLimits));
    const qint64 elapsedMs = clock.elapsed();

    if (answers) {
        QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Success")});
        // relayIn walks through all relays up to 16, so a state there shows that the delayed
        // answer arrived whole and was not cut off.
        QVERIFY(relayIn(exchange.text, 16).state.has_value());
        return;
    }
    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Error")});
    QVERIFY(exchange.text.isEmpty());
    // It waited for the limit, and not much longer.
    QVERIFY2(elapsedMs >= 900 && elapsedMs < 2500, qPrintable(QStringLiteral("took %1 ms").arg(elapsedMs)));
}

// A peer that never answers the connection attempt: the connect limit ends it, not the total one.
void DeviceRequestTest::unansweredConnectionAttemptEndsAtTheConnectLimit() {
    // Has to live until the request is over, since it is what keeps the port in its unanswered
    // state.
    const support::UnansweredPort unanswered;
    QVERIFY(unanswered.port() != 0);

    // The two limits are set far apart so that the elapsed time tells which one applied. The body
    // cap is just the default.
    const HttpLimits limits{700ms, 2500ms, HttpLimits{}.maxBodyBytes};
    QElapsedTimer clock;
    clock.start();
    const Exchange exchange =
        request({"127.0.0.1", std::to_string(unanswered.port()), password}, "", HttpClient(limits));
    const qint64 elapsedMs = clock.elapsed();

    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Error")});
    // The window contains the connect limit of 700 ms but not the total of 2500 ms. It also fails
    // when the connection is refused at once instead of being left unanswered.
    QVERIFY2(elapsedMs >= 600 && elapsedMs < 1500, qPrintable(QStringLiteral("took %1 ms").arg(elapsedMs)));
}

void DeviceRequestTest::bodySizeCap_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");

    // The cap is inclusive: 1048576 bytes pass and 1048577 do not.
    QTest::newRow("exactly 1 MiB") << qsizetype{mebibyte} << true;
    QTest::newRow("1 MiB and one byte") << qsizetype{mebibyte + 1} << false;
    QTest::newRow("4 MiB") << qsizetype{4 * mebibyte} << false;
}

void DeviceRequestTest::bodySizeCap() {
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);

    // Plain "x" bytes decode to one character each, so the length of the text can be compared
    // directly with the size of the body.
    const auto path = writeBodyFile(QByteArray(size, 'x'));
    QVERIFY(path);
    SimProcess sim({QStringLiteral("--body"), *path});
    VERIFY_STARTED(sim);

    CountingObserver handles;
    // The default limits are used here because their body cap is the one under test.
    const Exchange exchange = request(settingsFor(sim), "", HttpClient(HttpLimits{}, &handles));

    QCOMPARE(exchange.statusWrites,
             QStringList{accepted ? QStringLiteral("Success") : QStringLiteral("Error")});
    // A body over the cap yields no text at all, not the part that had arrived before the cap was
    // reached.
    QCOMPARE(qsizetype(exchange.text.size()), accepted ? size : 0);
    QCOMPARE(handles.created, 1);
    QCOMPARE(handles.released, 1);
}

// Two requests through one client must use two handles, each released before its call returns. The
// counts are therefore checked between the calls as well; a handle kept for reuse would show there
// as created 1, released 0.
void DeviceRequestTest::oneHandlePerCall() {
    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(password)});
    VERIFY_STARTED(sim);

    CountingObserver handles;
    const HttpClient client(quickLimits, &handles);
    const Exchange first = request(settingsFor(sim), "", client);
    QCOMPARE(handles.created, 1);
    QCOMPARE(handles.released, 1);
    const Exchange second = request(settingsFor(sim), "", client);
    QCOMPARE(handles.created, 2);
    QCOMPARE(handles.released, 2);

    QCOMPARE(first.statusWrites, QStringList{QStringLiteral("Success")});
    QCOMPARE(second.statusWrites, QStringList{QStringLiteral("Success")});
    // Neither request carries a command, so nothing changes in the module and both answers must be
    // identical.
    QCOMPARE(first.text, second.text);
    QCOMPARE(sim.requestLog(2).size(), 2);
}

// The request goes where the URL says, even when the environment names a proxy.
void DeviceRequestTest::proxyEnvironmentIgnored() {
    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(password)});
    VERIFY_STARTED(sim);
    const support::ClosedPort closed;
    QVERIFY(closed.port() != 0);
    // Nothing listens on this port, so a request that went through the proxy would end in "Error".
    // The simulator is already running at this point and does not inherit the changed variables.
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(closed.port());

    const std::array proxyVariables{"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    const std::array exemptVariables{"no_proxy", "NO_PROXY"};
    // The old values, with nullopt for a variable that was not set. This keeps "not set" apart
    // from "set but empty" when they are put back.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : proxyVariables) {
        saved.emplace_back(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, deadProxy);
    }
    for (const char* name : exemptVariables) {
        saved.emplace_back(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    // A failed QCOMPARE returns from the slot early, so the environment is restored by a guard and
    // not by code at the end; otherwise later tests would run with the dead proxy. saved is
    // declared before the guard and so outlives it.
    const auto restore = qScopeGuard([&saved] {
        for (const auto& [name, value] : saved) {
            value ? qputenv(name, *value) : qunsetenv(name);
        }
    });

    const Exchange exchange = request(settingsFor(sim), "");

    QCOMPARE(exchange.statusWrites, QStringList{QStringLiteral("Success")});
    QCOMPARE(sim.requestLog(1), QStringList{QStringLiteral("GET /current_state.xml?pw=pa55word&")});
}

// Nothing leaves httpRequest, not even a failure of the status line itself.
void DeviceRequestTest::throwingStatusSinkStaysInside() {
    class ThrowingStatus : public device::StatusSink {
    public:
        void setStatusText(std::string_view) override {
            // Counted before the throw, so the attempt is recorded even though the call never
            // completes.
            ++writes;
            throw std::bad_alloc();
        }
        int writes = 0;
    };
    SimProcess sim({QStringLiteral("--password"), QString::fromStdString(password)});
    VERIFY_STARTED(sim);

    ThrowingStatus status;
    CountingObserver handles;
    const HttpClient client(quickLimits, &handles);
    QVERIFY_THROWS_NO_EXCEPTION((void)device::httpRequest(settingsFor(sim), "", status, client));
    // The empty address makes this the failure path, while the call above is answered. Both the
    // "Success" and the "Error" write thus throw once, which gives the two writes and two released
    // handles checked below.
    QVERIFY_THROWS_NO_EXCEPTION((void)device::httpRequest({"", "1", ""}, "", status, client));
    QCOMPARE(status.writes, 2);
    QCOMPARE(handles.released, 2);
}

// Creates a main with a QCoreApplication, so no display is needed. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DeviceRequestTest)
#include "tst_device_request.moc"
