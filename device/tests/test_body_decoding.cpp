/*
 * Checks device::decodeBody() against a table of bodies, Content-Type values and expected code
 * points, in which an empty optional stands for a body that is refused. The rows cover byte-order
 * marks, strict UTF-8, ISO-8859-1, US-ASCII, charsets that are expected to fail, and NUL
 * characters. Qt Test calls decodes_data() first to fill the table, then runs decodes() once per
 * row. The small helpers build byte strings that are awkward to write as literals, and describe()
 * turns a result into text for the failure message.
 */
#include "device/body_decoding.h"
#include "text_format.h"

#include <QTest>
#include <optional>
#include <string>
#include <vector>

using device_test::describeText;

using Decoded = std::optional<std::u32string>;
// Test table cells are stored by Qt meta-type, which these declarations supply for the two column
// types. The macro specialises a Qt template, so it stands at global scope and not in the unnamed
// namespace below.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Decoded)

namespace {

// The word failure appears without quotes, while describeText() puts a decoded text in quotes, so
// a body that really reads "failure" cannot be mistaken for a refusal.
QString describe(const Decoded& decoded) {
    return decoded ? describeText(*decoded) : QStringLiteral("failure");
}

// The size is passed because a string built from a bare literal ends at its first NUL:
// bytes("a\0b\0", 4) keeps four bytes where the literal alone would give just "a".
std::string bytes(const char* data, std::size_t size) {
    return {data, size};
}

// "\xE4" and friends: every byte from 0x80 to 0xFF as ISO-8859-1 gives the code point of that value.
std::string highBytes() {
    std::string out;
    // The counter is an int because a signed char cannot hold 0x80 to 0xFF, and an unsigned 8-bit
    // one would wrap at 0xFF and never end the loop.
    for (int b = 0x80; b <= 0xFF; ++b) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}
// Must stay in step with highBytes(): both hold 128 elements in the same order, so byte 0xE4
// stands at the same index as U+00E4.
std::u32string highCodePoints() {
    std::u32string out;
    for (char32_t c = 0x80; c <= 0xFF; ++c) {
        out.push_back(c);
    }
    return out;
}

std::string repeatedBytes(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

} // namespace

// Qt Test pairs the two slots by name: the one ending in _data supplies the rows for the other, so
// they must be renamed together.
class BodyDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
};

void BodyDecodingTest::decodes_data() {
    QTest::addColumn<std::string>("body");
    QTest::addColumn<std::string>("contentType");
    QTest::addColumn<Decoded>("expected");

    // Left empty on purpose. It differs from U"", which is a successful decoding to no characters,
    // as the empty body row expects.
    const Decoded failure;
    struct Row {
        const char* tag;
        std::string body;
        std::string contentType;
        Decoded expected;
    };
    // Literals are split after some escapes because \x takes every hex digit that follows:
    // unsplit, the c of "che" would join \xBC. The UTF-8 rows sit on both sides of each limit. E0
    // A0 80 is U+0800 and passes, while E0 9F BF would be U+07FF, which fits in two bytes, and
    // must fail. F4 8F BF BF is U+10FFFF, and F4 90 80 80 would lie just above it.
    const std::vector<Row> rows{
        // no charset named: UTF-8
        {"empty body", "", "", U""},
        {"no content type",
         "<a>K\xC3\xBC"
         "che</a>",
         "", U"<a>Küche</a>"},
        {"media type only",
         "K\xC3\xBC"
         "che",
         "text/xml", U"Küche"},
        {"other parameters only",
         "K\xC3\xBC"
         "che",
         "text/xml; boundary=x", U"Küche"},
        {"empty charset value",
         "K\xC3\xBC"
         "che",
         "text/xml; charset=", U"Küche"},
        {"byte-order mark dropped", "\xEF\xBB\xBF<a/>", "", U"<a/>"},
        {"byte-order mark only", "\xEF\xBB\xBF", "text/xml; charset=utf-8", U""},
        {"only the leading byte-order mark dropped",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         "", U"\uFEFFa"},
        {"byte-order mark later kept", "a\xEF\xBB\xBF", "", U"a\uFEFF"},

        // UTF-8 named in various ways
        {"utf-8", "\xE2\x82\xAC", "text/xml; charset=utf-8", U"€"},
        {"upper case", "\xE2\x82\xAC", "TEXT/XML; CHARSET=UTF-8", U"€"},
        {"utf8 alias", "\xE2\x82\xAC", "text/xml;charset=utf8", U"€"},
        {"quoted", "\xE2\x82\xAC", "text/xml; charset=\"UTF-8\"", U"€"},
        {"among other parameters", "\xE2\x82\xAC", "text/xml; q=1; charset=utf-8; format=flowed", U"€"},
        {"quoted with ; inside an earlier parameter", "\xE2\x82\xAC",
         "text/xml; title=\"a;charset=latin1\"; charset=utf-8", U"€"},

        // strict UTF-8 boundaries
        {"U+007F", "\x7F", "", U"\u007F"},
        {"U+0080", "\xC2\x80", "", U"\u0080"},
        {"U+07FF", "\xDF\xBF", "", U"\u07FF"},
        {"U+0800", "\xE0\xA0\x80", "", U"\u0800"},
        {"U+D7FF", "\xED\x9F\xBF", "", U"\uD7FF"},
        {"U+E000", "\xEE\x80\x80", "", U"\uE000"},
        {"U+FFFF", "\xEF\xBF\xBF", "", U"\uFFFF"},
        {"U+10000", "\xF0\x90\x80\x80", "", U"\U00010000"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "", U"\U0010FFFF"},
        {"lone continuation byte", "a\x80", "", failure},
        {"truncated two-byte form", "a\xC3", "", failure},
        {"truncated three-byte form", "\xE2\x82", "", failure},
        {"truncated four-byte form", "\xF0\x9F\x98", "", failure},
        {"bad continuation", "\xC3\x28", "", failure},
        {"byte 0xFE", "\xFE", "", failure},
        {"byte 0xFF", "\xFF", "", failure},
        {"overlong slash C0", "\xC0\xAF", "", failure},
        {"overlong C1", "\xC1\xBF", "", failure},
        {"overlong three-byte", "\xE0\x80\xAF", "", failure},
        {"overlong three-byte U+07FF", "\xE0\x9F\xBF", "", failure},
        {"overlong four-byte", "\xF0\x80\x80\xAF", "", failure},
        {"overlong four-byte U+FFFF", "\xF0\x8F\xBF\xBF", "", failure},
        {"overlong NUL", "\xC0\x80", "", failure},
        {"high surrogate", "\xED\xA0\x80", "", failure},
        {"low surrogate", "\xED\xBF\xBF", "", failure},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", "", failure},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "", failure},
        {"lead byte F5", "\xF5\x80\x80\x80", "", failure},
        {"ISO-8859-1 bytes read as UTF-8",
         "K\xFC"
         "che",
         "text/xml", failure},

        // ISO-8859-1
        {"latin-1 0xE4", "\xE4", "text/xml; charset=ISO-8859-1", U"ä"},
        {"latin-1 every high byte", highBytes(), "text/xml; charset=iso-8859-1", highCodePoints()},
        {"latin1 alias",
         "K\xFC"
         "che",
         "text/xml; charset=latin1", U"Küche"},
        {"iso8859-1 alias",
         "K\xFC"
         "che",
         "text/xml; charset=iso8859-1", U"Küche"},
        {"iso_8859-1 alias",
         "K\xFC"
         "che",
         "text/xml; charset=iso_8859-1", U"Küche"},
        {"latin-1 quoted upper case",
         "K\xFC"
         "che",
         "text/xml; Charset=\"LATIN1\"", U"Küche"},
        {"UTF-8 bytes read as latin-1", "\xC3\xA4", "text/xml; charset=latin1", U"Ã¤"},
        {"latin-1 keeps a UTF-8 byte-order mark as characters",
         "\xEF\xBB\xBF"
         "a",
         "text/xml; charset=latin1", U"ï»¿a"},

        // US-ASCII
        {"us-ascii", "abc", "text/xml; charset=us-ascii", U"abc"},
        {"ascii alias with 0x7F", "a\x7F", "text/xml; charset=ASCII", U"a\u007F"},
        {"us-ascii with a high byte", "a\x80", "text/xml; charset=us-ascii", failure},
        {"us-ascii with 0xE4", "\xE4", "text/xml; charset=ascii", failure},

        // charsets we cannot decode
        {"windows-1252", "abc", "text/xml; charset=windows-1252", failure},
        {"utf-16", bytes("a\0b\0", 4), "text/xml; charset=utf-16", failure},
        {"koi8-r", "abc", "text/xml; charset=koi8-r", failure},
        {"made-up name", "abc", "text/xml; charset=\"utf-8x\"", failure},

        // NUL is an ordinary character
        {"NUL in UTF-8", bytes("a\0b\0", 4), "", std::u32string(U"a\0b\0", 4)},
        {"NUL in latin-1", bytes("\0\xE4", 2), "text/plain; charset=latin1", std::u32string(U"\0ä", 2)},
        {"NUL in us-ascii", bytes("\0", 1), "text/plain; charset=us-ascii", std::u32string(1, U'\0')},

        // a long body counts code points: 3 bytes each, one character each
        {"12000 euro signs", repeatedBytes("\xE2\x82\xAC", 12000), "", std::u32string(12000, U'€')},
    };
    for (const auto& row : rows) {
        // Values are streamed in the order of the addColumn() calls, and their types must match
        // the columns.
        QTest::newRow(row.tag) << row.body << row.contentType << row.expected;
    }
}

void BodyDecodingTest::decodes() {
    QFETCH(std::string, body);
    QFETCH(std::string, contentType);
    QFETCH(Decoded, expected);

    const Decoded actual = device::decodeBody(body, contentType);

    // Two optionals are equal when both are empty or both hold the same text, so a refusal never
    // passes for an empty text.
    QVERIFY2(actual == expected,
             qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual), describe(expected))));
}

QTEST_GUILESS_MAIN(BodyDecodingTest)
#include "test_body_decoding.moc"
