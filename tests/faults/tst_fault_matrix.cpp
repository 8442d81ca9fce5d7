// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// The real request and update pass against modules that misbehave in every way we know of: each row
// is one faulty peer on 127.0.0.1, what the status line must say, what the boxes must show, and then a
// normal Refresh against the simulator that must succeed with the same controller.
#include "client_probes.h"
#include "compressed_bodies.h"
#include "device/device_request.h"
#include "fake_view_lines.h"
#include "fault_script.h"
#include "good_module.h"
#include "http_answers.h"
#include "loopback_client.h"
#include "panel/panel_controller.h"
#include "sim_process.h"
#include "state_documents.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <optional>
#include <sys/resource.h>

using faults::moduleRelays;
using faults::panelLines;
using faults::RelayFaces;
using faults::Script;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::string)

namespace {

constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
// How much longer than the client's limit a failed exchange may take before it counts as a hang.
constexpr qint64 slackMs = 1500;
// Longer than any client limit: a stall the client has to give up on.
constexpr auto stall = 5000ms;
// What a small answer may unpack to, far past the 1 MiB cap.
constexpr std::size_t bombSize = 50 * mebibyte;

const QString stateQuery = QStringLiteral("GET /current_state.xml?pw=%1&").arg(faults::modulePassword);
const QString stateQueryLine = stateQuery + QStringLiteral(" HTTP/1.1");

// The status line's writes: a failed request ("Error") followed by the pass failing on the empty
// text; an answer that is not a state document; a document that applies.
const QStringList requestFailed{QStringLiteral("Error"), QStringLiteral("Error")};
const QStringList notADocument{QStringLiteral("Success"), QStringLiteral("Error")};
const QStringList documentApplied{QStringLiteral("Success")};

// Every box before a row: the placeholder captions, and grayed, a state no document below sets.
void prepare(FakePanelView& view) {
    for (FakeRelayBox& box : view.boxes) {
        box.state = panel::checkGrayed;
    }
}

// Relays 1 … applied as the document says; every other relay as prepare() left it.
QStringList expectedLines(const RelayFaces& document, int applied) {
    FakePanelView untouched;
    prepare(untouched);
    QStringList lines = panelLines(untouched);
    for (int relay = 1; relay <= applied; ++relay) {
        const auto& face = document.at(static_cast<std::size_t>(relay - 1));
        lines[relay - 1] = faults::relayLine(relay, face.name, face.state);
    }
    return lines;
}

QStringList qStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

Script replying(std::string bytes) {
    return Script{true, {faults::Send{std::move(bytes)}}};
}

Script replyingThen(std::string bytes, faults::Step after) {
    return Script{true, {faults::Send{std::move(bytes)}, std::move(after)}};
}

std::string padded(std::string document, std::size_t size) {
    document.resize(size, '\n');
    return document;
}

// A state document answer whose body carries the coding named.
std::string encodedAnswer(std::string_view coding, std::string_view body) {
    return faults::responseHead("HTTP/1.1 200 OK", {"Content-Type: text/xml; charset=utf-8",
                                                    "Content-Encoding: " + std::string(coding),
                                                    "Content-Length: " + std::to_string(body.size())}) +
           std::string(body);
}

// One state query to a peer with the program's own limits (4.5 s in all), timed: a client that waits
// for a limit where it should give up at once takes seconds.
struct TimedAnswer {
    QString text;
    QStringList statusWrites;
    qint64 elapsedMs = 0;
};

TimedAnswer askWithProgramLimits(const faults::ScriptedPeer& peer) {
    RecordingStatus status;
    const device::DeviceSettings settings{"127.0.0.1", peer.portText(), faults::modulePassword.toStdString()};
    QElapsedTimer clock;
    clock.start();
    TimedAnswer answer;
    answer.text = device::httpRequest(settings, "", status, device::HttpClient{});
    answer.elapsedMs = clock.elapsed();
    answer.statusWrites = status.writes;
    return answer;
}

// Compressed once: the bomb test and the matrix's row share it.
const std::string& gzipBomb() {
    static const std::string bomb =
        encodedAnswer("gzip", support::compressedZeros(bombSize, support::Wrapping::gzip));
    return bomb;
}

// Whether the request head holds an Accept-Encoding field, its name in any case.
bool offersCoding(const std::string& head) {
    return QString::fromStdString(head).toLower().contains(QStringLiteral("\r\naccept-encoding:"));
}

// The process's peak resident memory so far, in KiB: growth past the peak any earlier step reached.
long peakResidentKiB() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

// The scan keeps positions in 16 bits: the padding makes relay 16's state text begin at `position`.
// It is made of `fill`: "ü" is two bytes in UTF-8, "🔌" four bytes and two UTF-16 units, so only a
// scan that counts characters gets either right.
std::u32string documentWithLastStateAt(const RelayFaces& relays, std::size_t position, char32_t fill = U'ü') {
    const std::size_t bare = faults::lastStatePosition(faults::stateDocument(relays));
    return faults::stateDocument(relays, {.padding = std::u32string(position - bare, fill)});
}

// A document of exactly `size` bytes in UTF-8, padded with "ü" (and one "-" where the count is odd).
std::u32string documentOfBytes(const RelayFaces& relays, std::size_t size) {
    const std::size_t bare = faults::utf8(faults::stateDocument(relays)).size();
    std::u32string padding((size - bare) / 2, U'ü');
    if ((size - bare) % 2 != 0) {
        padding += U'-';
    }
    return faults::stateDocument(relays, {.padding = padding});
}

// A document of exactly `length` characters that ends with the "</" after relay 16's state.
std::u32string documentOfLength(const RelayFaces& relays, std::size_t length) {
    const std::size_t bare = faults::cutAfterLastState(faults::stateDocument(relays)).size();
    return faults::cutAfterLastState(
        faults::stateDocument(relays, {.padding = std::u32string(length - bare, U'ü')}));
}

} // namespace

class FaultMatrixTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // First, while the process's peak memory is still low enough for growth to show.
    void compressionBombStopsAtTheCap();
    void refreshAgainstFaultyModule_data();
    void refreshAgainstFaultyModule();
    void unusableLengthEndsTheExchangeAtOnce_data();
    void unusableLengthEndsTheExchangeAtOnce();
    void compressedBodyIgnoresHowItIsSplit_data();
    void compressedBodyIgnoresHowItIsSplit();

private:
    void addRow(const char* name, Script script, QStringList statusWrites, const RelayFaces& document,
                int appliedRelays, int requests = 1);

    device::CurlGlobal curl_;
    std::unique_ptr<SimProcess> module_;
    // Where the redirects below point; nothing may ever reach it.
    std::unique_ptr<faults::ScriptedPeer> redirectTarget_;
};

void FaultMatrixTest::initTestCase() {
    QVERIFY(curl_.ok());
    module_ = std::make_unique<SimProcess>(faults::moduleArguments());
    QVERIFY2(module_->start(), qPrintable(module_->errorString()));
    redirectTarget_ = std::make_unique<faults::ScriptedPeer>(replying(
        faults::answer("HTTP/1.1 200 OK", "text/xml", faults::utf8(faults::stateDocument(moduleRelays())))));
    QVERIFY(redirectTarget_->listening());
}

// A small answer that unpacks far past the cap ends as soon as it passes it, long before any time-out,
// and never holds more than the cap's worth of it. A client that unpacked it all before counting would
// raise the peak by some 64 MiB.
void FaultMatrixTest::compressionBombStopsAtTheCap() {
    faults::ScriptedPeer peer(replying(gzipBomb()));
    QVERIFY(peer.listening());

    const long peakBefore = peakResidentKiB();
    const TimedAnswer answer = askWithProgramLimits(peer);
    const long grownKiB = peakResidentKiB() - peakBefore;

    QCOMPARE(answer.statusWrites, QStringList{QStringLiteral("Error")});
    QVERIFY(answer.text.isEmpty());
    QVERIFY2(answer.elapsedMs < 500, qPrintable(QStringLiteral("took %1 ms").arg(answer.elapsedMs)));
    QVERIFY2(grownKiB < 8 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grownKiB)));
    QCOMPARE(qStrings(peer.requestLines()), QStringList{stateQueryLine});
}

void FaultMatrixTest::addRow(const char* name, Script script, QStringList statusWrites,
                             const RelayFaces& document, int appliedRelays, int requests) {
    QTest::newRow(name) << true << std::move(script) << std::move(statusWrites) << document << appliedRelays
                        << requests;
}

void FaultMatrixTest::refreshAgainstFaultyModule_data() {
    QTest::addColumn<bool>("listening"); // false: nothing listens on the port
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("statusWrites");
    QTest::addColumn<RelayFaces>("document"); // what the rows that apply a document apply
    QTest::addColumn<int>("appliedRelays");   // relays 1 … N show the document's names and states
    QTest::addColumn<int>("requests");        // request heads the faulty peer reads

    using faults::answer;
    using faults::chunked;
    using faults::Pause;
    using faults::Reset;
    using faults::responseHead;
    using faults::Send;
    using faults::utf8;

    const RelayFaces rows = faults::numberedRelays(U"Row ");
    const std::string document = utf8(faults::stateDocument(rows));
    const std::string xml = "text/xml; charset=utf-8";
    const std::string ok = "HTTP/1.1 200 OK";
    // Not a state document, but the scan still finds a name in it: with no "Relay1" and no "Name>",
    // relay 1's name is what lies from character 5 to the first "</". Its state, from character 6 on,
    // is not a number, so relay 1 keeps its caption too.
    const std::string html = "<html><body>Not here</body></html>";
    const std::string location =
        "Location: http://127.0.0.1:" + redirectTarget_->portText() + "/current_state.xml";

    // The peer's socket.
    QTest::newRow("connection refused") << false << Script{} << requestFailed << rows << 0 << 0;
    addRow("accepted, request never read", Script{false, {Pause{stall}}}, requestFailed, rows, 0, 0);
    addRow("accepted, never answered", Script{true, {Pause{stall}}}, requestFailed, rows, 0);
    addRow("closed before any answer", Script{true, {}}, requestFailed, rows, 0);
    addRow("reset before any answer", Script{true, {Reset{}}}, requestFailed, rows, 0);
    addRow("closed unread, at once", Script{false, {}}, requestFailed, rows, 0, 0);

    // The head.
    addRow("closed in the status line", replying("HTTP/1.1 20"), requestFailed, rows, 0);
    // libcurl by itself takes the next three for complete answers with an empty body.
    addRow("closed right after the status line", replying(ok + "\r\n"), requestFailed, rows, 0);
    addRow("closed in the middle of the headers", replying(ok + "\r\nContent-Type: text/xml\r\nContent-Le"),
           requestFailed, rows, 0);
    addRow("closed after the headers, before the blank line", replying(ok + "\r\nContent-Type: text/xml\r\n"),
           requestFailed, rows, 0);
    addRow("headers, then stall",
           replyingThen(responseHead(ok, {"Content-Type: text/xml", "Content-Length: 100"}), Pause{stall}),
           requestFailed, rows, 0);
    // libcurl refuses a header line over 100 KiB rather than hold it.
    addRow(
        "a header line of 200,000 bytes",
        replying(responseHead(ok, {"X-Filler: " + std::string(200000, 'a'), "Connection: close"}) + document),
        requestFailed, rows, 0);
    addRow("interim 100 Continue before the answer",
           replying(responseHead("HTTP/1.1 100 Continue", {}) + answer(ok, xml, document)), documentApplied,
           rows, device::relayCount);

    // The body and how its end is marked.
    const std::string lengthHead =
        responseHead(ok, {"Content-Type: text/xml", "Content-Length: " + std::to_string(document.size())});
    addRow("half the Content-Length body, then stall",
           replyingThen(lengthHead + document.substr(0, document.size() / 2), Pause{stall}), requestFailed,
           rows, 0);
    {
        // A byte every 300 ms keeps the connection busy; the client's total limit still ends it.
        Script trickle{true, {Send{lengthHead}}};
        for (int i = 0; i < 15; ++i) {
            trickle.steps.emplace_back(Send{document.substr(static_cast<std::size_t>(i), 1)});
            trickle.steps.emplace_back(Pause{300ms});
        }
        addRow("body trickling in past the time-out", trickle, requestFailed, rows, 0);
    }
    addRow("closed in the middle of a Content-Length body",
           replying(lengthHead + document.substr(0, document.size() / 2)), requestFailed, rows, 0);
    addRow("reset in the middle of a Content-Length body",
           replyingThen(lengthHead + document.substr(0, document.size() / 2), Reset{}), requestFailed, rows,
           0);
    {
        // The client takes the length's word for it: the document ends inside relay 9's state, whose
        // "</" never comes, so relays 1 … 8 apply and relay 9 stays as it was.
        const std::size_t cut = document.find("<Relay9>");
        const std::size_t end = document.find("<State>", cut) + std::string("<State>1").size();
        addRow(
            "Content-Length shorter than the document",
            replying(responseHead(ok, {"Content-Type: text/xml", "Content-Length: " + std::to_string(end)}) +
                     document),
            notADocument, rows, 8);
    }
    {
        const std::string length = "Content-Length: " + std::to_string(document.size());
        addRow("Content-Length given twice alike",
               replying(responseHead(ok, {"Content-Type: text/xml", length, length}) + document),
               documentApplied, rows, device::relayCount);
        addRow("Content-Length as a list of one length",
               replying(responseHead(
                            ok, {"Content-Type: text/xml", length + ", " + std::to_string(document.size())}) +
                        document),
               documentApplied, rows, device::relayCount);
        // Which of two lengths is the answer's cannot be told: the whole body or a part of it.
        addRow("two Content-Length values that differ",
               replying(responseHead(ok, {"Content-Type: text/xml", length,
                                          "Content-Length: " + std::to_string(document.size() / 2)}) +
                        document),
               requestFailed, rows, 0);
        addRow("a Content-Length list of two lengths",
               replying(responseHead(ok, {"Content-Type: text/xml",
                                          "Content-Length: " + std::to_string(document.size() / 2) + ", " +
                                              std::to_string(document.size())}) +
                        document),
               requestFailed, rows, 0);
        // No 64-bit count holds it: the end of the answer cannot be told, whatever comes after.
        addRow("a Content-Length past any 64-bit number",
               replying(responseHead(ok, {"Content-Type: text/xml", "Content-Length: 99999999999999999999"}) +
                        document),
               requestFailed, rows, 0);
    }
    addRow("chunked body",
           replying(responseHead(ok, {"Content-Type: text/xml", "Transfer-Encoding: chunked"}) +
                    chunked(document, 97)),
           documentApplied, rows, device::relayCount);
    {
        const std::string firstPart = document.substr(0, document.size() / 2);
        addRow("chunked body with a chunk extension and a trailer",
               replying(responseHead(ok, {"Content-Type: text/xml", "Transfer-Encoding: chunked"}) +
                        faults::chunk(firstPart, ";x=1") + faults::chunk(document.substr(firstPart.size())) +
                        "0\r\nX-Trailer: 1\r\n\r\n"),
               documentApplied, rows, device::relayCount);
    }
    addRow("chunked, a chunk size that is not hexadecimal",
           replying(responseHead(ok, {"Content-Type: text/xml", "Transfer-Encoding: chunked"}) + "zz\r\n" +
                    document + "\r\n0\r\n\r\n"),
           requestFailed, rows, 0);
    addRow("chunked, closed before the last chunk",
           replying(responseHead(ok, {"Content-Type: text/xml", "Transfer-Encoding: chunked"}) +
                    chunked(document, 97).substr(0, document.size() / 2)),
           requestFailed, rows, 0);
    addRow("chunked, more data than the chunk size says",
           replying(responseHead(ok, {"Content-Type: text/xml", "Transfer-Encoding: chunked"}) + "10\r\n" +
                    document + "\r\n0\r\n\r\n"),
           requestFailed, rows, 0);
    addRow("HTTP/1.0 body ended by close",
           replying(responseHead("HTTP/1.0 200 OK", {"Content-Type: text/xml"}) + document), documentApplied,
           rows, device::relayCount);
    addRow("HTTP/1.1 body ended by close",
           replying(responseHead(ok, {"Content-Type: text/xml", "Connection: close"}) + document),
           documentApplied, rows, device::relayCount);

    // The 1 MiB cap on the body.
    addRow("body of exactly 1 MiB", replying(answer(ok, xml, padded(document, mebibyte))), documentApplied,
           rows, device::relayCount);
    addRow("body over 1 MiB with Content-Length", replying(answer(ok, xml, padded(document, mebibyte + 1))),
           requestFailed, rows, 0);
    addRow("body over 1 MiB ended by close",
           replying(responseHead(ok, {"Content-Type: text/xml", "Connection: close"}) +
                    padded(document, mebibyte + 1)),
           requestFailed, rows, 0);
    addRow("body over 1 MiB, chunked",
           replying(responseHead(ok, {"Content-Type: text/xml", "Transfer-Encoding: chunked"}) +
                    chunked(padded(document, 2 * mebibyte), 65536)),
           requestFailed, rows, 0);

    // Codings a server applies although the client offered none (one set to send its precompressed
    // files always): undone before the text is read, with the cap counting what they unpack to.
    {
        using support::compressed;
        using support::Wrapping;
        const std::string gzipped = compressed(document, Wrapping::gzip);
        addRow("gzip", replying(encodedAnswer("gzip", gzipped)), documentApplied, rows, device::relayCount);
        addRow("gzip, chunked",
               replying(responseHead(ok, {"Content-Type: text/xml", "Content-Encoding: gzip",
                                          "Transfer-Encoding: chunked"}) +
                        chunked(gzipped, 97)),
               documentApplied, rows, device::relayCount);
        addRow("gzip named in capitals", replying(encodedAnswer("GZIP", gzipped)), documentApplied, rows,
               device::relayCount);
        addRow("deflate in the zlib format",
               replying(encodedAnswer("deflate", compressed(document, Wrapping::zlib))), documentApplied,
               rows, device::relayCount);
        addRow("deflate sent raw", replying(encodedAnswer("deflate", compressed(document, Wrapping::raw))),
               documentApplied, rows, device::relayCount);
        addRow("identity", replying(encodedAnswer("identity", document)), documentApplied, rows,
               device::relayCount);
        addRow("plain document labelled gzip", replying(encodedAnswer("gzip", document)), requestFailed, rows,
               0);
        // The whole document unpacks before the trailer's CRC-32 is found wrong; it still fails.
        std::string badChecksum = gzipped;
        badChecksum[badChecksum.size() - 8] = static_cast<char>(badChecksum[badChecksum.size() - 8] ^ 0x01);
        addRow("gzip with a wrong checksum", replying(encodedAnswer("gzip", badChecksum)), requestFailed,
               rows, 0);
        addRow("coding no decoder knows", replying(encodedAnswer("x-snappy", document)), requestFailed, rows,
               0);
        addRow("gzip unpacking to exactly 1 MiB",
               replying(encodedAnswer("gzip", compressed(padded(document, mebibyte), Wrapping::gzip))),
               documentApplied, rows, device::relayCount);
        addRow("gzip unpacking to 1 MiB and one byte",
               replying(encodedAnswer("gzip", compressed(padded(document, mebibyte + 1), Wrapping::gzip))),
               requestFailed, rows, 0);
        addRow("gzip bomb: 50 MiB of zeros", replying(gzipBomb()), requestFailed, rows, 0);

        addRow("br", replying(encodedAnswer("br", support::brotliCompressed(document))), documentApplied,
               rows, device::relayCount);
        addRow("zstd", replying(encodedAnswer("zstd", support::zstdCompressed(document))), documentApplied,
               rows, device::relayCount);
        const std::string gzippedThenBrotli = support::brotliCompressed(gzipped);
        addRow("gzip, then br", replying(encodedAnswer("gzip, br", gzippedThenBrotli)), documentApplied, rows,
               device::relayCount);
        addRow("gzip, then br, named in two fields",
               replying(responseHead(ok, {"Content-Type: text/xml", "Content-Encoding: gzip",
                                          "Content-Encoding: br",
                                          "Content-Length: " + std::to_string(gzippedThenBrotli.size())}) +
                        gzippedThenBrotli),
               documentApplied, rows, device::relayCount);
        addRow("br, then gzip, undone in the wrong order",
               replying(encodedAnswer("br, gzip", gzippedThenBrotli)), requestFailed, rows, 0);
        // Both halves are read: stopping after the first member would read the document cut short.
        const std::size_t middle = document.find("<Relay9>");
        addRow("gzip in two members",
               replying(encodedAnswer("gzip", compressed(document.substr(0, middle), Wrapping::gzip) +
                                                  compressed(document.substr(middle), Wrapping::gzip))),
               documentApplied, rows, device::relayCount);
        addRow("gzip, then bytes that open no member",
               replying(encodedAnswer("gzip", gzipped + std::string("\r\n\0\0", 4))), documentApplied, rows,
               device::relayCount);

        // Streams that did not reach their end, in bodies whose length is right: each is broken, however
        // much of the document it holds.
        const std::string longDocument = utf8(documentOfBytes(rows, 37840));
        QCOMPARE(longDocument.size(), std::size_t{37840});
        const std::string paddedGzip = compressed(longDocument, Wrapping::gzip);
        addRow("gzip of a 37,840-byte document, cut in half",
               replying(encodedAnswer("gzip", paddedGzip.substr(0, paddedGzip.size() / 2))), requestFailed,
               rows, 0);
        const std::string zlibbed = compressed(document, Wrapping::zlib);
        addRow("deflate in the zlib format without its Adler-32",
               replying(encodedAnswer("deflate", zlibbed.substr(0, zlibbed.size() - 4))), requestFailed, rows,
               0);
        const std::size_t afterRelay16 = document.find("</Relay16>") + std::string_view("</Relay16>").size();
        addRow(
            "gzip stopping after a flush behind relay 16",
            replying(encodedAnswer("gzip", support::flushedPrefix(document, afterRelay16, Wrapping::gzip))),
            requestFailed, rows, 0);
        addRow("gzip without its last byte",
               replying(encodedAnswer("gzip", gzipped.substr(0, gzipped.size() - 1))), requestFailed, rows,
               0);
        const std::string brotli = support::brotliCompressed(document);
        addRow("br without its last byte", replying(encodedAnswer("br", brotli.substr(0, brotli.size() - 1))),
               requestFailed, rows, 0);
        const std::string zstd = support::zstdCompressed(document);
        addRow("zstd without its last byte", replying(encodedAnswer("zstd", zstd.substr(0, zstd.size() - 1))),
               requestFailed, rows, 0);
        addRow("gzip, chunked, a stream that stops after a flush",
               replying(responseHead(ok, {"Content-Type: text/xml", "Content-Encoding: gzip",
                                          "Transfer-Encoding: chunked"}) +
                        chunked(support::flushedPrefix(document, afterRelay16, Wrapping::gzip), 97)),
               requestFailed, rows, 0);
    }

    // Answers that are not the module's document, and the status codes: never looked at.
    addRow("empty 200 answer", replying(answer(ok, xml, "")), notADocument, rows, 0);
    addRow("200 answer whose body is HTML", replying(answer(ok, "text/html", html)), notADocument, rows, 0);
    addRow("301 with a state document is that document",
           replying(responseHead("HTTP/1.1 301 Moved Permanently",
                                 {location, "Content-Type: text/xml",
                                  "Content-Length: " + std::to_string(document.size())}) +
                    document),
           documentApplied, rows, device::relayCount);
    addRow("302 with an empty body",
           replying(responseHead("HTTP/1.1 302 Found", {location, "Content-Length: 0"})), notADocument, rows,
           0);
    addRow("302 to a file URL with an HTML body",
           replying(
               responseHead("HTTP/1.1 302 Found", {"Location: file:///etc/passwd", "Content-Type: text/html",
                                                   "Content-Length: " + std::to_string(html.size())}) +
               html),
           notADocument, rows, 0);
    addRow("401 with a state document", replying(answer("HTTP/1.1 401 Unauthorized", xml, document)),
           documentApplied, rows, device::relayCount);
    addRow("401 with a plain-text page",
           replying(answer("HTTP/1.1 401 Unauthorized", "text/plain", "Unauthorized\n")), notADocument, rows,
           0);
    addRow("404 with a state document", replying(answer("HTTP/1.1 404 Not Found", xml, document)),
           documentApplied, rows, device::relayCount);
    addRow("404 with an HTML page", replying(answer("HTTP/1.1 404 Not Found", "text/html", html)),
           notADocument, rows, 0);
    addRow("500 with a state document", replying(answer("HTTP/1.1 500 Internal Server Error", xml, document)),
           documentApplied, rows, device::relayCount);
    addRow("500 with an empty body", replying(answer("HTTP/1.1 500 Internal Server Error", "text/html", "")),
           notADocument, rows, 0);

    // How the body's bytes become text: a byte-order mark, the label, the XML declaration, UTF-8.
    {
        const RelayFaces kitchen = faults::numberedRelays(U"Küche ");
        const std::string bytes = faults::latin1(faults::stateDocument(kitchen)); // "ü" is the byte 0xFC
        addRow("ISO-8859-1 declared in Content-Type",
               replying(answer(ok, "text/xml; charset=ISO-8859-1", bytes)), documentApplied, kitchen,
               device::relayCount);
        addRow("ISO-8859-1 under a quoted alias", replying(answer(ok, "text/xml; charset=\"latin1\"", bytes)),
               documentApplied, kitchen, device::relayCount);
        // The byte 0xFC is no UTF-8: each one becomes U+FFFD, and the document still applies.
        const RelayFaces replaced = faults::numberedRelays(U"K\uFFFDche ");
        addRow("ISO-8859-1 bytes declared as UTF-8", replying(answer(ok, xml, bytes)), documentApplied,
               replaced, device::relayCount);
        addRow("ISO-8859-1 bytes with no charset named", replying(answer(ok, "text/xml", bytes)),
               documentApplied, replaced, device::relayCount);
        addRow(
            "ISO-8859-1 named only by the XML declaration",
            replying(answer(ok, "application/xml",
                            faults::latin1(faults::stateDocument(kitchen, {.encodingLabel = "ISO-8859-1"})))),
            documentApplied, kitchen, device::relayCount);
        // As a browser reads them, ISO-8859-1 and US-ASCII name windows-1252: 0x80 is "€", 0xFC "ü".
        const RelayFaces euro = faults::numberedRelays(U"€uro ");
        const std::string euroBytes = faults::encoded(faults::stateDocument(euro), "windows-1252");
        addRow("byte 0x80 under ISO-8859-1 is the euro sign",
               replying(answer(ok, "text/xml; charset=ISO-8859-1", euroBytes)), documentApplied, euro,
               device::relayCount);
        addRow("byte 0x80 under us-ascii is the euro sign",
               replying(answer(ok, "text/xml; charset=us-ascii", euroBytes)), documentApplied, euro,
               device::relayCount);
        addRow("byte 0xFC under us-ascii is ü", replying(answer(ok, "text/xml; charset=us-ascii", bytes)),
               documentApplied, kitchen, device::relayCount);
    }
    {
        // Bad sequences inside relay 9's name become U+FFFD, one for each byte.
        const auto spoiled = [&document](std::string_view bad) {
            std::string bytes = document;
            return bytes.insert(bytes.find("Row 9<") + 3, bad);
        };
        const auto withRelay9 = [&rows](std::u32string_view name) {
            RelayFaces faces = rows;
            faces.at(8).name = name;
            return faces;
        };
        addRow("invalid UTF-8: lone continuation byte", replying(answer(ok, xml, spoiled("\x80"))),
               documentApplied, withRelay9(U"Row\uFFFD 9"), device::relayCount);
        addRow("invalid UTF-8: overlong encoding", replying(answer(ok, xml, spoiled("\xC0\xBC"))),
               documentApplied, withRelay9(U"Row\uFFFD\uFFFD 9"), device::relayCount);
        addRow("invalid UTF-8: encoded surrogate", replying(answer(ok, xml, spoiled("\xED\xA0\x80"))),
               documentApplied, withRelay9(U"Row\uFFFD\uFFFD\uFFFD 9"), device::relayCount);
        addRow("invalid UTF-8: truncated sequence at the end",
               replying(answer(ok, xml, document + "\xE2\x82")), documentApplied, rows, device::relayCount);
    }
    addRow("charset no converter knows",
           replying(answer(ok, "text/xml; charset=x-no-such-charset", document)), requestFailed, rows, 0);
    addRow("UTF-8 byte-order mark", replying(answer(ok, xml, "\xEF\xBB\xBF" + document)), documentApplied,
           rows, device::relayCount);
    addRow("ASCII document labelled windows-1252",
           replying(answer(ok, "text/xml; charset=windows-1252", document)), documentApplied, rows,
           device::relayCount);
    {
        const RelayFaces pumps = faults::numberedRelays(U"Насос ");
        const std::u32string text = faults::stateDocument(pumps);
        addRow("KOI8-R", replying(answer(ok, "text/xml; charset=KOI8-R", faults::encoded(text, "KOI8-R"))),
               documentApplied, pumps, device::relayCount);
        addRow("UTF-16LE with its byte-order mark, labelled UTF-8",
               replying(answer(ok, xml, "\xFF\xFE" + faults::encoded(text, "UTF-16LE"))), documentApplied,
               pumps, device::relayCount);
        addRow("UTF-16BE with its byte-order mark, no label",
               replying(answer(ok, "text/xml", "\xFE\xFF" + faults::encoded(text, "UTF-16BE"))),
               documentApplied, pumps, device::relayCount);
    }
    {
        const RelayFaces plugs = faults::numberedRelays(U"Steckdose 🔌 ");
        addRow("UTF-8 names outside the BMP", replying(answer(ok, xml, utf8(faults::stateDocument(plugs)))),
               documentApplied, plugs, device::relayCount);
    }
    {
        RelayFaces nul = rows;
        nul.at(1).name = std::u32string(U"Nul\0name", 8);
        const std::u32string text = faults::stateDocument(
            nul, {.padding = std::u32string(3, U'\0'), .between = std::u32string_view(U"\0\n", 2)});
        addRow("body with NUL bytes", replying(answer(ok, xml, utf8(text))), documentApplied, nul,
               device::relayCount);
    }

    // The 16-bit positions. The last sum the scan forms is relay 16's "State>" position plus 6, the
    // start of its state text: 32767 fits, 32768 is refused, and relay 16 keeps what it had.
    {
        const std::u32string atLimit = documentWithLastStateAt(rows, 32767);
        const std::u32string pastLimit = documentWithLastStateAt(rows, 32768);
        QCOMPARE(faults::lastStatePosition(atLimit), std::size_t{32767});
        QCOMPARE(faults::lastStatePosition(pastLimit), std::size_t{32768});
        addRow("relay 16's state text at character 32767", replying(answer(ok, xml, utf8(atLimit))),
               documentApplied, rows, device::relayCount);
        addRow("relay 16's state text at character 32768", replying(answer(ok, xml, utf8(pastLimit))),
               notADocument, rows, 15);
        addRow("relay 16's state text at character 32767, behind characters outside the BMP",
               replying(answer(ok, xml, utf8(documentWithLastStateAt(rows, 32767, U'🔌')))), documentApplied,
               rows, device::relayCount);
        addRow("relay 16's state text at character 32768, behind characters outside the BMP",
               replying(answer(ok, xml, utf8(documentWithLastStateAt(rows, 32768, U'🔌')))), notADocument,
               rows, 15);
    }
    {
        // Documents that end with the "</" after relay 16's state, 32767 and 32768 characters long.
        // That marker is looked for in the text after "State>", so its position counts from there:
        // both documents apply in full.
        const std::u32string shortOne = documentOfLength(rows, 32767);
        const std::u32string longOne = documentOfLength(rows, 32768);
        QCOMPARE(shortOne.size(), std::size_t{32767});
        QCOMPARE(longOne.size(), std::size_t{32768});
        addRow("state document of exactly 32767 characters", replying(answer(ok, xml, utf8(shortOne))),
               documentApplied, rows, device::relayCount);
        addRow("state document of exactly 32768 characters", replying(answer(ok, xml, utf8(longOne))),
               documentApplied, rows, device::relayCount);
    }
}

void FaultMatrixTest::refreshAgainstFaultyModule() {
    QFETCH(bool, listening);
    QFETCH(Script, script);
    QFETCH(QStringList, statusWrites);
    QFETCH(RelayFaces, document);
    QFETCH(int, appliedRelays);
    QFETCH(int, requests);

    FakePanelView view;
    prepare(view);
    view.password = faults::modulePassword.toStdString();
    CountingObserver handles;
    panel::PanelController controller(view, device::HttpClient(quickLimits, &handles));
    view.connect(controller);
    controller.onLoad();

    std::optional<faults::ScriptedPeer> peer;
    const support::ClosedPort closed;
    if (listening) {
        peer.emplace(script);
        QVERIFY(peer->listening());
        view.port = peer->portText();
    } else {
        QVERIFY(closed.port() != 0);
        view.port = std::to_string(closed.port());
    }

    QElapsedTimer clock;
    clock.start();
    controller.onConnectButtonClick();
    const qint64 elapsedMs = clock.elapsed();

    QVERIFY2(elapsedMs < quickLimits.totalTimeout.count() + slackMs, qPrintable(QString::number(elapsedMs)));
    QCOMPARE(qStrings(view.statusWrites), statusWrites);
    QVERIFY(controller.userClick());
    QCOMPARE(panelLines(view), expectedLines(document, appliedRelays));
    if (peer) {
        // One state query, and none from the Click notifications the pass raised.
        QCOMPARE(qStrings(peer->requestLines()), QStringList(qsizetype{requests}, stateQueryLine));
        // However much the client decodes, it asks for no coding: the request is as plain as ever.
        for (const std::string& head : peer->requestHeads()) {
            QVERIFY2(!offersCoding(head), qPrintable(QString::fromStdString(head).replace(
                                              QStringLiteral("\r\n"), QStringLiteral(" | "))));
        }
    }
    QCOMPARE(redirectTarget_->connections(), 0);
    QCOMPARE(handles.created, 1);
    QCOMPARE(handles.released, 1);
    peer.reset();

    // The same panel, pointed at a module that works: the next Refresh succeeds.
    view.statusWrites.clear();
    view.port = module_->portText().toStdString();
    module_->clearRequestLog();
    controller.onConnectButtonClick();
    QCOMPARE(qStrings(view.statusWrites), documentApplied);
    QCOMPARE(panelLines(view), expectedLines(moduleRelays(), device::relayCount));
    QCOMPARE(module_->requestLog(1), QStringList{stateQuery});
    QVERIFY(controller.userClick());
    QCOMPARE(handles.created, 2);
    QCOMPARE(handles.released, 2);
}

// A head whose Content-Length cannot say where the answer ends is refused as soon as it is read, with
// the program's own limits, while the peer keeps the connection open: not once a limit runs out.
void FaultMatrixTest::unusableLengthEndsTheExchangeAtOnce_data() {
    QTest::addColumn<std::string>("head");

    const std::string ok = "HTTP/1.1 200 OK";
    const std::string document = faults::utf8(faults::stateDocument(moduleRelays()));
    const std::string length = "Content-Length: " + std::to_string(document.size());
    const std::string other = "Content-Length: " + std::to_string(document.size() / 2);
    QTest::newRow("two lengths that differ")
        << faults::responseHead(ok, {"Content-Type: text/xml", length, other});
    QTest::newRow("two lengths that differ, after an interim answer")
        << faults::responseHead("HTTP/1.1 100 Continue", {}) +
               faults::responseHead(ok, {"Content-Type: text/xml", length, other});
    QTest::newRow("a length past any 64-bit number")
        << faults::responseHead(ok, {"Content-Type: text/xml", "Content-Length: 99999999999999999999"});
    QTest::newRow("a negative length")
        << faults::responseHead(ok, {"Content-Type: text/xml", "Content-Length: -1"});
}

void FaultMatrixTest::unusableLengthEndsTheExchangeAtOnce() {
    QFETCH(std::string, head);
    const std::string document = faults::utf8(faults::stateDocument(moduleRelays()));
    faults::ScriptedPeer peer(replyingThen(head + document, faults::Pause{stall}));
    QVERIFY(peer.listening());

    const TimedAnswer answer = askWithProgramLimits(peer);

    QCOMPARE(answer.statusWrites, QStringList{QStringLiteral("Error")});
    QVERIFY(answer.text.isEmpty());
    QVERIFY2(answer.elapsedMs < 1000, qPrintable(QStringLiteral("took %1 ms").arg(answer.elapsedMs)));
}

// A compressed body sent in two pieces, the second after a pause, so that the client reads them
// apart: the outcome is the same wherever the split falls. Cut short anywhere, the body is broken.
void FaultMatrixTest::compressedBodyIgnoresHowItIsSplit_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("whole");

    using support::compressed;
    using support::Wrapping;
    const std::string document = faults::utf8(faults::stateDocument(moduleRelays()));
    const std::string gzipped = compressed(document, Wrapping::gzip);
    struct CodedBody {
        const char* name;
        const char* coding;
        std::string body;
    };
    const std::vector<CodedBody> codings{
        {"gzip", "gzip", gzipped},
        {"zlib", "deflate", compressed(document, Wrapping::zlib)},
        {"raw deflate", "deflate", compressed(document, Wrapping::raw)},
        {"br", "br", support::brotliCompressed(document)},
        {"zstd", "zstd", support::zstdCompressed(document)},
        {"gzip then br", "gzip, br", support::brotliCompressed(gzipped)},
    };
    constexpr auto gap = 30ms;
    for (const auto& [name, coding, body] : codings) {
        const std::string head = faults::responseHead(
            "HTTP/1.1 200 OK", {"Content-Type: text/xml", "Content-Encoding: " + std::string(coding),
                                "Content-Length: " + std::to_string(body.size())});
        for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        body.size() / 2, body.size() - 1}) {
            QTest::addRow("%s, split after byte %d", name, static_cast<int>(split))
                << Script{true,
                          {faults::Send{head + body.substr(0, split)}, faults::Pause{gap},
                           faults::Send{body.substr(split)}}}
                << true;
        }
        for (const std::size_t cut : {std::size_t{1}, std::size_t{2}, body.size() / 2, body.size() - 1}) {
            QTest::addRow("%s, cut to %d bytes", name, static_cast<int>(cut))
                << Script{true, {faults::Send{encodedAnswer(coding, body.substr(0, cut))}}} << false;
        }
    }
}

void FaultMatrixTest::compressedBodyIgnoresHowItIsSplit() {
    QFETCH(Script, script);
    QFETCH(bool, whole);
    faults::ScriptedPeer peer(script);
    QVERIFY(peer.listening());

    RecordingStatus status;
    const device::DeviceSettings settings{"127.0.0.1", peer.portText(), faults::modulePassword.toStdString()};
    const QString text = device::httpRequest(settings, "", status, device::HttpClient(quickLimits));

    QCOMPARE(status.writes, QStringList{whole ? QStringLiteral("Success") : QStringLiteral("Error")});
    QCOMPARE(text, whole ? QString::fromStdU32String(faults::stateDocument(moduleRelays())) : QString());
}

QTEST_GUILESS_MAIN(FaultMatrixTest)
#include "tst_fault_matrix.moc"
