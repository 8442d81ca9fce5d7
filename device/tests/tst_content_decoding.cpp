// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "compressed_bodies.h"
#include "device/content_decoding.h"

#include <QElapsedTimer>
#include <QTest>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)

using support::compressed;
using support::Wrapping;

namespace {

constexpr std::size_t mebibyte = std::size_t{1024} * 1024;

// Some kilobytes of text that compress well but not to nothing, so that every coding's stream spans
// many bytes and more than one block.
std::string sampleText() {
    std::string text;
    for (int line = 1; line <= 400; ++line) {
        text += "<Relay" + std::to_string(line % 16 + 1) + "><Name>Row " +
                std::to_string(line * 7919 % 1000) + "</Name><State>" + std::to_string(line % 2) +
                "</State>\n";
    }
    return text;
}

enum class Outcome { whole, cutShort, broken };

struct Result {
    Outcome outcome = Outcome::broken;
    std::string body; // only for a whole body
    bool operator==(const Result&) const = default;
};

// The body decoded from the pieces in turn.
Result decoded(std::string_view contentEncoding, const std::vector<std::string_view>& pieces,
               std::size_t maxBytes = mebibyte) {
    device::ContentDecoding decoding(contentEncoding, maxBytes);
    for (std::string_view piece : pieces) {
        if (!decoding.add(piece)) {
            return {};
        }
    }
    // No block at all is added as none: a coding no decoder knows is broken all the same.
    if (!decoding.add({})) {
        return {};
    }
    if (!decoding.complete()) {
        return {Outcome::cutShort, {}};
    }
    return {Outcome::whole, decoding.takeBody()};
}

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::whole:
        return "whole";
    case Outcome::cutShort:
        return "cut short";
    case Outcome::broken:
        return "broken";
    }
    return "?";
}

// Empty deflate blocks that unpack to nothing, as many as it takes to pass `size` bytes, then the last
// block: a bare deflate stream far longer than anything it decodes to.
std::string emptyDeflateBlocks(std::size_t size) {
    std::string stream;
    while (stream.size() <= size) {
        stream.append("\x00\x00\x00\xFF\xFF", 5); // a stored block of no bytes, not the last
    }
    return stream.append("\x03\x00", 2); // an empty fixed block, the last
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

// ContentDecoding fed blocks as libcurl hands them over: what it makes of every coding and chain, whole,
// cut short or broken, and that no split of the blocks changes that.
class ContentDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void decodesTheBody_data();
    void decodesTheBody();
    void everyCutIsCutShort_data();
    void everyCutIsCutShort();
    void capCountsDecodedBytes_data();
    void capCountsDecodedBytes();
    void bombStopsAtTheCap();

private:
    static void addCodingRows();
};

void ContentDecodingTest::addCodingRows() {
    QTest::addColumn<std::string>("contentEncoding");
    QTest::addColumn<std::string>("body");

    const std::string text = sampleText();
    const std::string gzipped = compressed(text, Wrapping::gzip);
    QTest::newRow("gzip") << std::string("gzip") << gzipped;
    QTest::newRow("x-gzip") << std::string("x-gzip") << gzipped;
    QTest::newRow("deflate in the zlib format") << std::string("deflate") << compressed(text, Wrapping::zlib);
    QTest::newRow("deflate sent raw") << std::string("deflate") << compressed(text, Wrapping::raw);
    QTest::newRow("br") << std::string("br") << support::brotliCompressed(text);
    QTest::newRow("zstd") << std::string("zstd") << support::zstdCompressed(text);
    QTest::newRow("gzip, then br") << std::string("gzip, br") << support::brotliCompressed(gzipped);
    QTest::newRow("br, zstd, then raw deflate")
        << std::string("BR,zstd ,\tDeflate")
        << compressed(support::zstdCompressed(support::brotliCompressed(text)), Wrapping::raw);
}

void ContentDecodingTest::decodesTheBody_data() {
    QTest::addColumn<std::string>("contentEncoding");
    QTest::addColumn<std::string>("body");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<std::string>("decodedBody");

    const std::string text = sampleText();
    const std::string firstHalf = text.substr(0, text.size() / 2);
    const std::string secondHalf = text.substr(firstHalf.size());
    const std::string gzipped = compressed(text, Wrapping::gzip);
    const std::string zlibbed = compressed(text, Wrapping::zlib);
    const auto whole = [](const char* name, const char* coding, const std::string& body,
                          const std::string& result) {
        QTest::newRow(name) << std::string(coding) << body << Outcome::whole << result;
    };
    const auto failing = [](const char* name, const char* coding, const std::string& body, Outcome outcome) {
        QTest::newRow(name) << std::string(coding) << body << outcome << std::string();
    };

    whole("no coding", "", text, text);
    whole("identity", "identity", text, text);
    whole("identity, other letter case", "IDENTITY", text, text);
    whole("none", "none", text, text);
    whole("empty list elements", " , gzip,, ", gzipped, text);
    whole("gzip", "gzip", gzipped, text);
    whole("gzip named in capitals", "GZip", gzipped, text);
    whole("gzip, identity", "gzip, identity", gzipped, text);
    whole("deflate in the zlib format", "deflate", zlibbed, text);
    whole("deflate sent raw", "deflate", compressed(text, Wrapping::raw), text);
    whole("br", "br", support::brotliCompressed(text), text);
    whole("zstd", "zstd", support::zstdCompressed(text), text);
    whole("gzip, then br", "gzip, br", support::brotliCompressed(gzipped), text);
    whole("br, then gzip", "br, gzip", compressed(support::brotliCompressed(text), Wrapping::gzip), text);
    whole("five codings", "identity, identity, gzip, identity, identity", gzipped, text);
    failing("six codings", "identity, identity, gzip, identity, identity, identity", gzipped,
            Outcome::broken);

    // gzip is a series of members: all are read, and what follows the last is ignored.
    whole("gzip in two members", "gzip",
          compressed(firstHalf, Wrapping::gzip) + compressed(secondHalf, Wrapping::gzip), text);
    whole("gzip, then zero bytes", "gzip", gzipped + std::string(10, '\0'), text);
    whole("gzip, then text", "gzip", gzipped + "\r\n", text);
    whole("gzip, then the first byte of a member", "gzip", gzipped + "\x1F", text);
    failing("gzip, then the start of a second member", "gzip",
            gzipped + compressed(text, Wrapping::gzip).substr(0, 10), Outcome::cutShort);
    failing("gzip, then a broken member", "gzip", gzipped + std::string("\x1F\x8B\x09\x00", 4),
            Outcome::broken);
    whole("deflate, then zero bytes", "deflate", zlibbed + std::string(10, '\0'), text);
    whole("br, then zero bytes", "br", support::brotliCompressed(text) + std::string(10, '\0'), text);
    whole("zstd in two frames", "zstd",
          support::zstdCompressed(firstHalf) + support::zstdCompressed(secondHalf), text);
    const std::string skippable("\x50\x2A\x4D\x18\x03\x00\x00\x00"
                                "abc",
                                11);
    whole("zstd after a skippable frame", "zstd", skippable + support::zstdCompressed(text), text);
    failing("zstd, then a skippable frame cut short", "zstd",
            support::zstdCompressed(text) + skippable.substr(0, 9), Outcome::cutShort);
    std::string older = support::zstdCompressed(text);
    older[0] = '\x27';
    failing("zstd in a format older than RFC 8878", "zstd", older, Outcome::broken);
    // Found by fuzzing an earlier form of the decoder, which read it as cut short whole and as broken a
    // byte at a time.
    failing("zstd, a frame of an older format", "deflate, zstd",
            std::string("\x25\xB5\x2F\xFD\x04\x58\xBB\x08\x00\x00\x00\xFF\xAB\xDC\x0F\xBF", 16),
            Outcome::broken);
    failing("zstd, then bytes that are no frame", "zstd",
            support::zstdCompressed(text) + std::string(10, '\0'), Outcome::broken);

    std::string badCrc = gzipped;
    badCrc[badCrc.size() - 8] = static_cast<char>(badCrc[badCrc.size() - 8] ^ 0x01);
    failing("gzip with a wrong CRC-32", "gzip", badCrc, Outcome::broken);
    std::string badLength = gzipped;
    badLength[badLength.size() - 4] = static_cast<char>(badLength[badLength.size() - 4] ^ 0x01);
    failing("gzip with a wrong length", "gzip", badLength, Outcome::broken);
    std::string badAdler = zlibbed;
    badAdler.back() = static_cast<char>(badAdler.back() ^ 0x01);
    failing("zlib with a wrong Adler-32", "deflate", badAdler, Outcome::broken);
    failing("zlib without its Adler-32", "deflate", zlibbed.substr(0, zlibbed.size() - 4), Outcome::cutShort);
    failing("gzip cut after a flush", "gzip", support::flushedPrefix(text, text.size() / 2, Wrapping::gzip),
            Outcome::cutShort);
    failing("plain text labelled gzip", "gzip", text, Outcome::broken);
    failing("a zlib stream labelled gzip", "gzip", zlibbed, Outcome::broken);
    failing("gzip labelled br", "br", gzipped, Outcome::broken);
    failing("gzip labelled zstd", "zstd", gzipped, Outcome::broken);
    failing("a chain undone in the wrong order", "br, gzip", support::brotliCompressed(gzipped),
            Outcome::broken);
    failing("a coding no decoder knows", "x-snappy", text, Outcome::broken);
    failing("a known coding beside an unknown one", "gzip, compress", gzipped, Outcome::broken);
    failing("a coding no decoder knows, empty body", "x-snappy", "", Outcome::broken);
    // An empty body holds no stream at all, so none of them ended.
    failing("gzip, empty body", "gzip", "", Outcome::cutShort);
    failing("zstd, empty body", "zstd", "", Outcome::cutShort);
    failing("br, empty body", "br", "", Outcome::cutShort);
}

// Whole, then in every split into two blocks, then a byte at a time: always the same outcome.
void ContentDecodingTest::decodesTheBody() {
    QFETCH(std::string, contentEncoding);
    QFETCH(std::string, body);
    QFETCH(Outcome, outcome);
    QFETCH(std::string, decodedBody);

    const Result expected{outcome, decodedBody};
    const Result inOne = decoded(contentEncoding, {body});
    QVERIFY2(inOne == expected, outcomeName(inOne.outcome));

    for (std::size_t split = 0; split <= body.size(); ++split) {
        const std::string_view bytes = body;
        const Result inTwo = decoded(contentEncoding, {bytes.substr(0, split), bytes.substr(split)});
        QVERIFY2(inTwo == expected,
                 qPrintable(QStringLiteral("split at %1: %2").arg(split).arg(outcomeName(inTwo.outcome))));
    }

    std::vector<std::string_view> bytewise;
    for (std::size_t i = 0; i < body.size(); ++i) {
        bytewise.push_back(std::string_view(body).substr(i, 1));
    }
    const Result byByte = decoded(contentEncoding, bytewise);
    QVERIFY2(byByte == expected, outcomeName(byByte.outcome));
}

void ContentDecodingTest::everyCutIsCutShort_data() {
    addCodingRows();
}

// A byte at a time: the body is cut short after every byte but the last, and whole after that.
void ContentDecodingTest::everyCutIsCutShort() {
    QFETCH(std::string, contentEncoding);
    QFETCH(std::string, body);

    device::ContentDecoding decoding(contentEncoding, mebibyte);
    for (std::size_t i = 0; i < body.size(); ++i) {
        QVERIFY2(!decoding.complete(),
                 qPrintable(QStringLiteral("whole after %1 of %2 bytes").arg(i).arg(body.size())));
        QVERIFY2(decoding.add(std::string_view(body).substr(i, 1)), qPrintable(QString::number(i)));
    }
    QVERIFY(decoding.complete());
    QCOMPARE(decoding.takeBody(), sampleText());
}

void ContentDecodingTest::capCountsDecodedBytes_data() {
    QTest::addColumn<std::string>("contentEncoding");
    QTest::addColumn<std::string>("body");
    QTest::addColumn<std::size_t>("maxBytes");
    QTest::addColumn<bool>("whole");

    const std::string text = sampleText();
    const std::string gzipped = compressed(text, Wrapping::gzip);
    QTest::newRow("plain, exactly the cap") << std::string() << text << text.size() << true;
    QTest::newRow("plain, one byte past the cap") << std::string() << text << text.size() - 1 << false;
    QTest::newRow("gzip unpacking to exactly the cap")
        << std::string("gzip") << gzipped << text.size() << true;
    QTest::newRow("gzip unpacking one byte past the cap")
        << std::string("gzip") << gzipped << text.size() - 1 << false;
    QTest::newRow("gzip smaller than the cap, unpacking past it")
        << std::string("gzip") << gzipped << gzipped.size() << false;
    QTest::newRow("zstd unpacking one byte past the cap")
        << std::string("zstd") << support::zstdCompressed(text) << text.size() - 1 << false;
    // An inner stream that unpacks past the cap fails the body, even when the body it leads to is empty.
    const std::string emptyBlocks = emptyDeflateBlocks(mebibyte);
    QTest::newRow("an inner stream past the cap, unpacking to nothing")
        << std::string("deflate, gzip") << compressed(emptyBlocks, Wrapping::gzip) << mebibyte << false;
    QTest::newRow("the same stream alone, unpacking to nothing")
        << std::string("deflate") << emptyBlocks << mebibyte << true;
}

void ContentDecodingTest::capCountsDecodedBytes() {
    QFETCH(std::string, contentEncoding);
    QFETCH(std::string, body);
    QFETCH(std::size_t, maxBytes);
    QFETCH(bool, whole);

    device::ContentDecoding decoding(contentEncoding, maxBytes);
    const bool added = decoding.add(body);
    QCOMPARE(added && decoding.complete(), whole);
    QCOMPARE(added, whole);
    QVERIFY(decoding.body().size() <= maxBytes);
}

// 50 MiB of zeros in some 50 KiB of gzip: the decoder stops one piece past the cap, long before the
// end of the stream, and never holds more than the cap.
void ContentDecodingTest::bombStopsAtTheCap() {
    const std::string bomb = support::compressedZeros(50 * mebibyte, Wrapping::gzip);
    device::ContentDecoding decoding("gzip", mebibyte);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!decoding.add(bomb));
    QVERIFY2(clock.elapsed() < 200, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
    QVERIFY(!decoding.complete());
    QVERIFY(decoding.body().size() <= mebibyte);
    QVERIFY(!decoding.add("more"));
}

QTEST_APPLESS_MAIN(ContentDecodingTest)
#include "tst_content_decoding.moc"
