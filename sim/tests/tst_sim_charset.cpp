// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "sim/iconv_handle.h"
#include "sim_test_helpers.h"

#include <QTest>

using namespace simtest;

namespace {

// The bytes converted from charset to UTF-8 by iconv; nullopt when they are not valid in charset.
std::optional<QByteArray> toUtf8(const QByteArray& bytes, const QString& charset) {
    const sim::IconvHandle conversion("UTF-8", charset.toLatin1().constData());
    // A conversion that cannot be opened gives the same nullopt as bytes that do not fit the set.
    if (!conversion.valid()) {
        return std::nullopt;
    }
    // Three UTF-8 bytes at most for each byte or UTF-16 unit of the sets tested here.
    QByteArray out(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.constData()); // iconv does not write through it
    auto inLeft = static_cast<std::size_t>(bytes.size());
    char* next = out.data();
    auto room = static_cast<std::size_t>(out.size());
    // iconv moves both pointers on and lowers both counts as it works. Its error value, -1 as a
    // size_t, also covers input that stops in the middle of a character.
    if (::iconv(conversion.get(), &in, &inLeft, &next, &room) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // room now holds what was left over: for 10 bytes in, the buffer has 46, and 36 left means 10
    // were written.
    out.truncate(out.size() - static_cast<qsizetype>(room));
    return out;
}

// Turns big-endian UTF-16 into little-endian and back: 00 57 becomes 57 00. An odd last byte stays
// where it is. The parameter is a copy, so the caller's bytes change only if it assigns the
// result.
QByteArray swappedPairs(QByteArray bytes) {
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

// The parts of an answer that the tests compare. The body stays raw bytes, since decoding it into
// a QString would hide the very encoding under test.
struct Fetched {
    int status = 0;
    QString contentType;
    QByteArray body;
};

// Sends one request with a fresh client; a method other than "POST" goes out as GET. nullopt means
// that no HTTP answer came at all, while an error status such as 401 is still returned as a value.
std::optional<Fetched> fetch(const SimProcess& sim, const std::string& method, const std::string& target) {
    auto client = clientFor(sim);
    const auto result = method == "POST" ? client.Post(target.c_str()) : client.Get(target);
    if (!result) {
        return std::nullopt;
    }
    // The conversion goes by the string's size, so the zero bytes of a UTF-16 body do not cut it
    // short.
    return Fetched{result->status, QString::fromStdString(result->get_header_value("Content-Type")),
                   QByteArray::fromStdString(result->body)};
}

} // namespace

// --charset: the state document converted to another character set and labelled so; nothing else changes.
class TestSimCharset : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the one of the same name plus "_data" and runs it once for each
    // row, so the names must stay matched.
    void encodedDocument_data();
    void encodedDocument();
    void otherAnswersStayUtf8_data();
    void otherAnswersStayUtf8();
};

// Rows stream their values in the order of the columns and with exactly their types.
void TestSimCharset::encodedDocument_data() {
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QStringList>("names");    // --name values; the first one's bytes are checked
    QTest::addColumn<QByteArray>("start");     // the body's first bytes
    QTest::addColumn<QByteArray>("nameBytes"); // the first name as it must appear in the body
    // The body starts with a UTF-16 byte-order mark of either order; start and nameBytes are written
    // big-endian and read in the order the mark gives.
    QTest::addColumn<bool>("markSetsOrder");

    // "Küche", relay 5's default name, is not in KOI8-R.
    const QString kitchen = QStringLiteral(u"5=Кухня");
    // A row for an ASCII-compatible set completes this with its own label, so start also checks
    // how the label is spelled.
    const QByteArray declaration(R"(<?xml version="1.0" encoding=")");
    const QString warmth = QStringLiteral(u"1=Wärme €");

    // The literal is split after \xdf because the "e" that follows would be read as another hex
    // digit of the escape.
    QTest::newRow("ISO-8859-1") << QStringLiteral("ISO-8859-1") << QStringList{QStringLiteral(u"2=Straße Ü")}
                                << declaration + "ISO-8859-1\"?>\n"
                                << QByteArray("Stra\xdf"
                                              "e \xdc")
                                << false;
    QTest::newRow("label kept as written")
        << QStringLiteral("iso-8859-1") << QStringList{QStringLiteral(u"12=Café")}
        << declaration + "iso-8859-1\"?>\n"
        << QByteArray("Caf\xe9") << false;
    // The euro, per mille and quotation marks lie at 0x80 to 0x9f, where ISO-8859-1 has no
    // printable characters, so this row tells the two sets apart.
    QTest::newRow("windows-1252") << QStringLiteral("windows-1252")
                                  << QStringList{QStringLiteral(u"3=Café € ‰ „ok“")}
                                  << declaration + "windows-1252\"?>\n"
                                  << QByteArray("Caf\xe9 \x80 \x89 \x84ok\x93") << false;
    QTest::newRow("KOI8-R") << QStringLiteral("KOI8-R") << QStringList{QStringLiteral(u"1=Насос"), kitchen}
                            << declaration + "KOI8-R\"?>\n"
                            << QByteArray("\xee\xc1\xd3\xcf\xd3") << false;
    // The ampersand must arrive escaped, as ASCII bytes between the KOI8-R ones.
    QTest::newRow("KOI8-R with an escaped ampersand")
        << QStringLiteral("KOI8-R") << QStringList{QStringLiteral(u"9=Вода & газ"), kitchen}
        << declaration + "KOI8-R\"?>\n"
        << QByteArray("\xf7\xcf\xc4\xc1 &amp; \xc7\xc1\xda") << false;
    // The plain name leaves the byte order open, hence the mark feff in start and true in the last
    // column.
    QTest::newRow("UTF-16, with a byte-order mark")
        << QStringLiteral("UTF-16") << QStringList{warmth}
        << QByteArray::fromHex("feff 003c 003f 0078 006d 006c")
        << QByteArray::fromHex("0057 00e4 0072 006d 0065 0020 20ac") << true;
    QTest::newRow("UTF-16BE, no mark") << QStringLiteral("UTF-16BE") << QStringList{warmth}
                                       << QByteArray::fromHex("003c 003f 0078 006d 006c")
                                       << QByteArray::fromHex("0057 00e4 0072 006d 0065 0020 20ac") << false;
    // The same text as in the row above with each pair swapped: the euro sign 20ac becomes ac20.
    QTest::newRow("UTF-16LE, no mark") << QStringLiteral("UTF-16LE") << QStringList{warmth}
                                       << QByteArray::fromHex("3c00 3f00 7800 6d00 6c00")
                                       << QByteArray::fromHex("5700 e400 7200 6d00 6500 2000 ac20") << false;
    // The label must follow the option's upper case, although the document without --charset says
    // "utf-8".
    QTest::newRow("UTF-8 by name") << QStringLiteral("UTF-8") << QStringList{QStringLiteral(u"2=Straße")}
                                   << declaration + "UTF-8\"?>\n"
                                   << QByteArray("Stra\xc3\x9f"
                                                 "e")
                                   << false;
}

// Runs two simulators with the same names, one of them with --charset. Fixed bytes show that the
// body really is in the character set; decoding it and comparing it with the plain simulator's
// document then covers all the rest.
void TestSimCharset::encodedDocument() {
    QFETCH(QString, charset);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, nameBytes);
    QFETCH(bool, markSetsOrder);

    QStringList nameArguments;
    for (const QString& name : names) {
        nameArguments << QStringLiteral("--name") << name;
    }
    // The same relays without --charset, as UTF-8, to hold the encoded document against.
    SimProcess plain(nameArguments);
    SimProcess encoded(QStringList{QStringLiteral("--charset"), charset} + nameArguments);
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    QVERIFY2(encoded.start(), qPrintable(encoded.errorString()));
    const auto utf8 = fetch(plain, "GET", stateQuery(defaultPassword));
    const auto answer = fetch(encoded, "GET", stateQuery(defaultPassword));
    // A failed QVERIFY returns from the test, so both answers can be dereferenced below.
    QVERIFY(utf8 && answer);
    QCOMPARE(utf8->status, 200);
    QCOMPARE(answer->status, 200);
    QCOMPARE(answer->contentType, QStringLiteral("text/xml; charset=") + charset);

    const QByteArray& body = answer->body;
    // ff fe is the little-endian mark, so the big-endian expectations are swapped to match; start
    // turns from fe ff 00 3c into ff fe 3c 00.
    if (markSetsOrder && body.startsWith("\xff\xfe")) {
        start = swappedPairs(start);
        nameBytes = swappedPairs(nameBytes);
    }
    QVERIFY2(body.startsWith(start), body.left(64).toHex(' ').constData());
    QVERIFY2(body.contains(nameBytes), body.toHex(' ').constData());

    // Decoded, it is the UTF-8 document byte for byte, the declaration naming the character set.
    const QByteArray utf8Label = R"(encoding="utf-8")";
    // replace does nothing when it finds no match, so the label is checked first; otherwise a
    // changed declaration would show up only as a confusing difference further down.
    QVERIFY2(utf8->body.contains(utf8Label), utf8->body.constData());
    const QByteArray expected =
        QByteArray(utf8->body).replace(utf8Label, "encoding=\"" + charset.toLatin1() + '"');
    // Decoding from "UTF-16" uses up the byte-order mark, so the result can equal a document that
    // has none.
    const auto decoded = toUtf8(body, charset);
    QVERIFY2(decoded, "the body is not valid in its character set");
    QCOMPARE(*decoded, expected);

    // Switching leaves the encoding as it is.
    const auto switched = fetch(encoded, "GET", stateQuery(defaultPassword, "Relay4=1"));
    QVERIFY(switched);
    QCOMPARE(switched->contentType, answer->contentType);
    const auto decodedSwitched = toUtf8(switched->body, charset);
    QVERIFY2(decodedSwitched, "the switched body is not valid in its character set");
    // Only relay 4's state may differ. This needs it to start off and to keep its default name: a
    // row that renamed relay 4 would leave the replacement without a match.
    QCOMPARE(*decodedSwitched, QByteArray(expected).replace("<Relay4><Name>Lights</Name><State>0<",
                                                            "<Relay4><Name>Lights</Name><State>1<"));
}

// Each row reaches an answer other than the state document. The 405 and 503 rows send the right
// password and path, so only the method or the option can cause their status.
void TestSimCharset::otherAnswersStayUtf8_data() {
    QTest::addColumn<QStringList>("arguments"); // besides --charset UTF-16
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");

    const QString state = QString::fromStdString(stateQuery(defaultPassword));
    const QString get = QStringLiteral("GET");
    QTest::newRow("401, wrong password")
        << QStringList{} << get << QStringLiteral("/current_state.xml?pw=no&") << 401;
    QTest::newRow("404, other path") << QStringList{} << get << QStringLiteral("/index.html") << 404;
    QTest::newRow("405, POST") << QStringList{} << QStringLiteral("POST") << state << 405;
    QTest::newRow("--status 503") << QStringList{QStringLiteral("--status"), QStringLiteral("503")} << get
                                  << state << 503;
}

// UTF-16 makes a wrongly converted page easy to catch: its ASCII characters would take two bytes
// each, and the comparisons of the body would fail.
void TestSimCharset::otherAnswersStayUtf8() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(int, status);

    SimProcess sim(QStringList{QStringLiteral("--charset"), QStringLiteral("UTF-16")} + arguments);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const auto answer = fetch(sim, method.toStdString(), target.toStdString());
    QVERIFY(answer);
    QCOMPARE(answer->status, status);
    QCOMPARE(answer->contentType, QStringLiteral("text/html; charset=utf-8"));
    QVERIFY2(answer->body.startsWith("<!DOCTYPE html>\n<html>"), answer->body.toHex(' ').constData());
    // The heading starts with the status number, which ties the page to the status line checked
    // above.
    QVERIFY2(answer->body.contains("<h1>" + QByteArray::number(status)), answer->body.constData());
}

// The guiless main needs no display. The .moc include has to follow the class, because Q_OBJECT
// stands in a source file here and not in a header.
QTEST_GUILESS_MAIN(TestSimCharset)
#include "tst_sim_charset.moc"
