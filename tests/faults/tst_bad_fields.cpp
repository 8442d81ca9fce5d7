// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The three settings fields as hostile input. The URL is composed from them unchanged but for the
// password's few escaped bytes, so whatever they hold, the request that reaches the module (if any)
// must be the one that URL means, the status must be one of the two words, and the client must stay
// with HTTP: no field can make it read a file, switch scheme or follow a redirect.
//
// Only 127.0.0.1 is ever reached: every value either keeps the authority at 127.0.0.1 or localhost, or
// makes a URL that libcurl refuses or a host name that cannot resolve; no_name_lookup.cpp makes sure no
// name is ever asked of a name server.
#include "client_probes.h"
#include "device/device_request.h"
#include "document_text.h"
#include "fault_script.h"
#include "http_answers.h"
#include "loopback_client.h"
#include "no_name_lookup.h"
#include "state_documents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/inotify.h>

using namespace std::chrono_literals;

enum class Field { address, port, password };
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

constexpr qint64 slackMs = 1500;
const std::string password = "pw";
const std::string stateQuery = "/current_state.xml?pw=pw&";

// Bytes for failure messages: printable ASCII as is, the rest escaped, long runs shortened.
QString shownBytes(std::string_view bytes) {
    std::u32string text;
    for (const char c : bytes) {
        text.push_back(static_cast<unsigned char>(c));
    }
    return support::describeText(text);
}

#define COMPARE_BYTES(actual, expected)                                                                      \
    QVERIFY2(                                                                                                \
        (actual) == (expected),                                                                              \
        qPrintable(QStringLiteral("got %1, expected %2").arg(shownBytes(actual), shownBytes(expected))))

// The value of the named header in a request head; nullopt when there is none.
std::optional<std::string> headerValue(const std::string& head, std::string_view name) {
    const std::string key = "\r\n" + std::string(name) + ": ";
    const auto at = head.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const auto start = at + key.size();
    return head.substr(start, head.find("\r\n", start) - start);
}

std::string basicAuthorization(const std::string& userAndPassword) {
    return "Basic " + QByteArray::fromStdString(userAndPassword).toBase64().toStdString();
}

// True when something accepts connections on 127.0.0.1:port.
bool somethingListensOn(std::uint16_t port) {
    return support::connectToLoopback(port).valid();
}

// Watches one file for being opened or read, for as long as it lives.
class FileWatch {
public:
    explicit FileWatch(const QString& path)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_.valid()) {
            watch_ = ::inotify_add_watch(fd_.get(), QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
        }
    }
    [[nodiscard]] bool watching() const { return watch_ >= 0; }
    // The number of opens and reads seen since the last call.
    [[nodiscard]] int events() const {
        alignas(inotify_event) std::array<char, 4096> buffer{};
        int count = 0;
        while (true) {
            const auto got = ::read(fd_.get(), buffer.data(), buffer.size());
            if (got <= 0) {
                return count;
            }
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    faults::UniqueFd fd_;
    int watch_ = -1;
};

struct Answered {
    std::u32string text;
    QStringList statusWrites;
    qint64 elapsedMs = 0;
    int handlesCreated = 0;
    int handlesReleased = 0;
};

Answered ask(const device::DeviceSettings& settings) {
    RecordingStatus status;
    CountingObserver handles;
    Answered answered;
    QElapsedTimer clock;
    clock.start();
    answered.text =
        device::httpRequest(settings, "", status, device::HttpClient(quickLimits, &handles)).toStdU32String();
    answered.elapsedMs = clock.elapsed();
    answered.statusWrites = status.writes;
    answered.handlesCreated = handles.created;
    answered.handlesReleased = handles.released;
    return answered;
}

device::DeviceSettings withField(Field field, const std::string& value, const std::string& port) {
    device::DeviceSettings settings{"127.0.0.1", port, password};
    switch (field) {
    case Field::address:
        settings.address = value;
        break;
    case Field::port:
        settings.port = value;
        break;
    case Field::password:
        settings.password = value;
        break;
    }
    return settings;
}

std::string textOf(const QString& text) {
    return text.toStdString();
}

} // namespace

class BadFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldValue_data();
    void fieldValue();
    void staysWithHttp_data();
    void staysWithHttp();

private:
    void addFieldRow(const char* name, Field field, std::string value, std::optional<std::string> target,
                     std::string authorization = {});

    device::CurlGlobal curl_;
    std::unique_ptr<faults::ScriptedPeer> module_;
    std::string port_;
    std::u32string document_;
    QTemporaryDir files_;
    QString secretPath_;
    std::unique_ptr<faults::ScriptedPeer> toFile_;
    std::unique_ptr<faults::ScriptedPeer> toFtp_;
    std::unique_ptr<faults::ScriptedPeer> toHttp_;
};

void BadFieldsTest::initTestCase() {
    QVERIFY(curl_.ok());
    QVERIFY2(faults::nameLookupGuarded(), "libcurl's name look-ups would not go through the guard");
    document_ = faults::stateDocument(faults::numberedRelays(U"Field "));
    const std::string body = faults::utf8(document_);
    module_ = std::make_unique<faults::ScriptedPeer>(
        faults::Script{true, {faults::Send{faults::answer("HTTP/1.1 200 OK", "text/xml", body)}}});
    QVERIFY(module_->listening());
    port_ = module_->portText();

    // A file that would show up in the text, as a document even, if anything ever read it.
    QVERIFY(files_.isValid());
    secretPath_ = files_.filePath(QStringLiteral("passwd"));
    QFile secret(secretPath_);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    QVERIFY(secret.write(QByteArray::fromStdString(
                faults::utf8(faults::stateDocument(faults::numberedRelays(U"Secret "))))) > 0);
    secret.close();

    const auto redirecting = [](const std::string& location) {
        const std::string page = "<html><body>Moved</body></html>";
        return std::make_unique<faults::ScriptedPeer>(faults::Script{
            true,
            {faults::Send{faults::responseHead("HTTP/1.1 302 Found",
                                               {"Location: " + location, "Content-Type: text/html",
                                                "Content-Length: " + std::to_string(page.size())}) +
                          page}}});
    };
    toFile_ = redirecting("file://" + textOf(secretPath_));
    toFtp_ = redirecting("ftp://127.0.0.1:" + port_ + "/current_state.xml");
    toHttp_ = redirecting("http://127.0.0.1:" + port_ + stateQuery);
    QVERIFY(toFile_->listening() && toFtp_->listening() && toHttp_->listening());
}

// target: the request target that must arrive at the module, or nullopt when nothing may arrive (the
// status is then "Error"). authorization: the Authorization header libcurl derives from a user part in
// the URL, empty when the request must carry none.
void BadFieldsTest::addFieldRow(const char* name, Field field, std::string value,
                                std::optional<std::string> target, std::string authorization) {
    QTest::newRow(name) << field << std::move(value) << std::move(target) << std::move(authorization);
}

void BadFieldsTest::fieldValue_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<std::string>("value");
    QTest::addColumn<std::optional<std::string>>("target");
    QTest::addColumn<std::string>("authorization");
    const std::optional<std::string> none;
    const std::string& port = port_;
    const auto padTo = [](std::string head, std::size_t length, char fill, const std::string& tail) {
        return head + std::string(length - head.size() - tail.size(), fill) + tail;
    };

    // The address field.
    addFieldRow("address empty", Field::address, "", none);
    addFieldRow("address blanks", Field::address, "   ", none);
    addFieldRow("address with a trailing blank", Field::address, "127.0.0.1 ", none);
    {
        // 100,000 characters, the authority at the front: the rest becomes the path.
        const std::string value = padTo("127.0.0.1:" + port + "/", 100000, 'a', "?");
        addFieldRow("address 100,000 characters", Field::address, value,
                    value.substr(value.find('/')) + ":" + port + stateQuery);
    }
    addFieldRow("address 100,000 letters as a host name", Field::address, std::string(100000, 'a'), none);
    addFieldRow("address non-ASCII host name", Field::address,
                "K\xC3\xBC"
                "che",
                none);
    addFieldRow("address non-ASCII user part", Field::address,
                "K\xC3\xBC"
                "che@127.0.0.1",
                stateQuery,
                basicAuthorization("K\xC3\xBC"
                                   "che:"));
    addFieldRow("address with CR LF", Field::address, "127.0.0.1\r\nX-Injected: 1", none);
    addFieldRow("address with a tab", Field::address, "127.0.0.1\t", none);
    addFieldRow("address with DEL", Field::address, "127.0.0.1\x7f", none);
    addFieldRow("address with NUL", Field::address, std::string("127.0.0.1:" + port) + '\0', none);
    // A "%" in the host is decoded and the result looked up: "127.0.0.1%" cannot resolve, "%31" is "1".
    addFieldRow("address with %", Field::address, "127.0.0.1%", none);
    addFieldRow("address with a %-escape", Field::address, "127.0.0.%31", stateQuery);
    addFieldRow("address with % in the path", Field::address, "127.0.0.1:" + port + "/%41%zz?",
                "/%41%zz?:" + port + stateQuery);
    addFieldRow("address with &", Field::address, "127.0.0.1&", none);
    addFieldRow("address with =", Field::address, "127.0.0.1=", none);
    addFieldRow("address with # cuts the rest off", Field::address, "127.0.0.1:" + port + "#", "/");
    addFieldRow("address with ? makes the rest the query", Field::address, "127.0.0.1:" + port + "?",
                "/?:" + port + stateQuery);
    addFieldRow("address with / makes the rest the path", Field::address, "127.0.0.1:" + port + "/",
                "/:" + port + stateQuery);
    addFieldRow("address with @ moves the authority", Field::address, "x@127.0.0.1", stateQuery,
                basicAuthorization("x:"));

    // The port field. An empty port is the default one, 80, which nothing on 127.0.0.1 answers here.
    addFieldRow("port empty", Field::port, "", none);
    addFieldRow("port blanks", Field::port, "  ", none);
    addFieldRow("port 100,000 digits, leading zeros", Field::port, padTo("", 100000, '0', port), stateQuery);
    addFieldRow("port 100,000 nines", Field::port, std::string(100000, '9'), none);
    addFieldRow("port in full-width digits", Field::port, "\xEF\xBC\x96\xEF\xBC\x93\xEF\xBC\x96\xEF\xBC\x93",
                none);
    addFieldRow("port with a tab", Field::port, "\t" + port, none);
    addFieldRow("port with NUL", Field::port, port + '\0' + "1", none);
    addFieldRow("port with %", Field::port, port + "%", none);
    addFieldRow("port with &", Field::port, port + "&", none);
    addFieldRow("port with =", Field::port, "=" + port, none);
    addFieldRow("port with # cuts the rest off", Field::port, port + "#", "/");
    addFieldRow("port with ?", Field::port, port + "?", "/?" + stateQuery);
    addFieldRow("port with /", Field::port, port + "/", "/" + stateQuery);
    addFieldRow("port with @ moves the authority", Field::port, "1@127.0.0.1:" + port, stateQuery,
                basicAuthorization("127.0.0.1:1"));
    addFieldRow("port with @ and no host after it", Field::port, port + "@", none);

    // The password field, sent in the query as typed but for the bytes that travel as %XX: blanks,
    // control characters and DEL (which libcurl refuses), "#", "%", "+" and "?".
    addFieldRow("password empty", Field::password, "", "/current_state.xml?pw=&");
    addFieldRow("password blank", Field::password, " ", "/current_state.xml?pw=%20&");
    {
        const std::string value(100000, 'p');
        addFieldRow("password 100,000 characters", Field::password, value,
                    "/current_state.xml?pw=" + value + "&");
    }
    addFieldRow("password non-ASCII", Field::password,
                "K\xC3\xBC"
                "che\xE2\x82\xAC",
                "/current_state.xml?pw=K\xC3\xBC"
                "che\xE2\x82\xAC&");
    addFieldRow("password a byte that is not UTF-8", Field::password, "\xFF", "/current_state.xml?pw=\xFF&");
    addFieldRow("password with CR LF", Field::password, "pw\r\nX-Injected: 1",
                "/current_state.xml?pw=pw%0D%0AX-Injected:%201&");
    addFieldRow("password with a control character", Field::password, "p\x01w",
                "/current_state.xml?pw=p%01w&");
    addFieldRow("password with DEL", Field::password, "p\x7fw", "/current_state.xml?pw=p%7Fw&");
    addFieldRow("password with NUL", Field::password, std::string("p\0w", 3), "/current_state.xml?pw=p%00w&");
    addFieldRow("password with %", Field::password, "%", "/current_state.xml?pw=%25&");
    addFieldRow("password with %00", Field::password, "%00", "/current_state.xml?pw=%2500&");
    addFieldRow("password with +", Field::password, "+", "/current_state.xml?pw=%2B&");
    addFieldRow("password with &", Field::password, "a&Relay1=1", "/current_state.xml?pw=a&Relay1=1&");
    addFieldRow("password with =", Field::password, "=", "/current_state.xml?pw==&");
    addFieldRow("password with # keeps the rest", Field::password, "a#b", "/current_state.xml?pw=a%23b&");
    addFieldRow("password with ?", Field::password, "?", "/current_state.xml?pw=%3F&");
    addFieldRow("password with /", Field::password, "/../x", "/current_state.xml?pw=/../x&");
    addFieldRow("password with @ stays in the query", Field::password, "x@127.0.0.2",
                "/current_state.xml?pw=x@127.0.0.2&");
}

void BadFieldsTest::fieldValue() {
    QFETCH(Field, field);
    QFETCH(std::string, value);
    QFETCH(std::optional<std::string>, target);
    QFETCH(std::string, authorization);
    if (field == Field::port && value.empty() && somethingListensOn(80)) {
        QSKIP("something listens on 127.0.0.1:80, where an empty port leads");
    }

    const std::size_t headsBefore = module_->requestHeads().size();
    const int connectionsBefore = module_->connections();
    const Answered answered = ask(withField(field, value, port_));
    const std::vector<std::string> heads = module_->requestHeads();

    QVERIFY2(answered.elapsedMs < quickLimits.totalTimeout.count() + slackMs,
             qPrintable(QString::number(answered.elapsedMs)));
    QCOMPARE(answered.handlesCreated, 1);
    QCOMPARE(answered.handlesReleased, 1);
    if (!target) {
        QVERIFY2(module_->connections() == connectionsBefore,
                 qPrintable(QStringLiteral("a request arrived: ") +
                            (heads.size() > headsBefore
                                 ? shownBytes(heads.back().substr(0, heads.back().find("\r\n")))
                                 : QStringLiteral("(no head)"))));
        QCOMPARE(answered.statusWrites, QStringList{QStringLiteral("Error")});
        QVERIFY2(answered.text.empty(), qPrintable(support::describeText(answered.text)));
        return;
    }
    QCOMPARE(answered.statusWrites, QStringList{QStringLiteral("Success")});
    QVERIFY(answered.text == document_);
    QCOMPARE(heads.size(), headsBefore + 1);
    const std::string& head = heads.back();
    COMPARE_BYTES(head.substr(0, head.find("\r\n")), "GET " + *target + " HTTP/1.1");
    COMPARE_BYTES(headerValue(head, "Authorization").value_or(""), authorization);
}

// Values that name files and other schemes, and modules that redirect elsewhere. Whatever the row, the
// file is never opened, its text never comes back, and only the peer the URL names sees a request.
void BadFieldsTest::staysWithHttp_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<std::string>("value");
    QTest::addColumn<QString>("peer"); // which server gets the one request; empty: none does

    const std::string secret = textOf(secretPath_);
    const std::string& port = port_;
    const QString module = QStringLiteral("module");

    QTest::newRow("address file:///etc/passwd#")
        << Field::address << std::string("file:///etc/passwd#") << QString();
    QTest::newRow("address file URL of the file") << Field::address << "file://" + secret + "#" << QString();
    QTest::newRow("address file: without slashes") << Field::address << "file:" + secret + "?" << QString();
    QTest::newRow("address dot segments towards the file")
        << Field::address << "127.0.0.1:" + port + "/../../.." + secret + "?" << module;
    QTest::newRow("address dot segments towards /etc/passwd")
        << Field::address << "127.0.0.1:" + port + "/../../etc/passwd?" << module;
    QTest::newRow("address with a user part and a query")
        << Field::address << "x@127.0.0.1:" + port + "/?" << module;
    QTest::newRow("port followed by a file URL") << Field::port << port + "/file://" + secret + "#" << module;
    QTest::newRow("password holding a file URL") << Field::password << "x&file://" + secret << module;
    QTest::newRow("redirect to the file")
        << Field::address << "localhost:" + toFile_->portText() + "/redirect?" << QStringLiteral("toFile");
    QTest::newRow("redirect to ftp") << Field::address << "localhost:" + toFtp_->portText() + "/redirect?"
                                     << QStringLiteral("toFtp");
    QTest::newRow("redirect to http")
        << Field::address << "localhost:" + toHttp_->portText() + "/redirect?" << QStringLiteral("toHttp");
}

void BadFieldsTest::staysWithHttp() {
    QFETCH(Field, field);
    QFETCH(std::string, value);
    QFETCH(QString, peer);

    const std::array<std::pair<QString, const faults::ScriptedPeer*>, 4> peers{{
        {QStringLiteral("module"), module_.get()},
        {QStringLiteral("toFile"), toFile_.get()},
        {QStringLiteral("toFtp"), toFtp_.get()},
        {QStringLiteral("toHttp"), toHttp_.get()},
    }};
    std::array<int, peers.size()> before{};
    for (std::size_t i = 0; i < peers.size(); ++i) {
        before.at(i) = peers.at(i).second->connections();
    }
    const FileWatch watch(secretPath_);
    QVERIFY(watch.watching());

    const Answered answered = ask(withField(field, value, port_));

    QCOMPARE(watch.events(), 0);
    const QString text = QString::fromStdU32String(answered.text);
    QVERIFY2(!text.contains(QLatin1String("Secret")) && !text.contains(QLatin1String("root:")),
             qPrintable(support::describeText(answered.text)));
    QCOMPARE(answered.statusWrites,
             QStringList{peer.isEmpty() ? QStringLiteral("Error") : QStringLiteral("Success")});
    for (std::size_t i = 0; i < peers.size(); ++i) {
        QCOMPARE(peers.at(i).second->connections() - before.at(i), peers.at(i).first == peer ? 1 : 0);
    }
    if (peer.startsWith(QLatin1String("to"))) {
        // The redirect's own page is the answer; its Location was not asked for.
        QCOMPARE(text, QStringLiteral("<html><body>Moved</body></html>"));
    }
    QCOMPARE(answered.handlesCreated, 1);
    QCOMPARE(answered.handlesReleased, 1);
}

QTEST_GUILESS_MAIN(BadFieldsTest)
#include "tst_bad_fields.moc"
