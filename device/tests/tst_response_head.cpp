// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/response_head.h"

#include <QTest>

// Header lines as libcurl hands them over, and what the head makes of them.
class ResponseHeadTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheHead_data();
    void followsTheHead();
    void listsTheCodings_data();
    void listsTheCodings();
};

// Each row is a sequence of raw header lines with their line ends. "complete" tells whether the
// blank line that ends the final head was seen, "unusable" whether the Content-Length values
// conflict or cannot be used as a count.
void ResponseHeadTest::followsTheHead_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("unusable");

    const QString ok = QStringLiteral("HTTP/1.1 200 OK\r\n");
    const QString end = QStringLiteral("\r\n");
    // Puts the value in unchanged, so rows can also build lengths that are not numbers.
    const auto length = [](const char* value) { return QStringLiteral("Content-Length: %1\r\n").arg(value); };

    QTest::newRow("no headers") << QStringList{ok, end} << true << false;
    QTest::newRow("cut before the blank line") << QStringList{ok, length("12")} << false << false;
    QTest::newRow("bare LF ends the head") << QStringList{ok, QStringLiteral("\n")} << true << false;
    QTest::newRow("one length") << QStringList{ok, length("12"), end} << true << false;
    QTest::newRow("the same length twice")
        << QStringList{ok, length("12"), length("12"), end} << true << false;
    // Lengths are compared by value and not as text: "0012" and "12" are both twelve.
    QTest::newRow("the same length with leading zeros")
        << QStringList{ok, length("12"), length("0012"), end} << true << false;
    QTest::newRow("two lengths") << QStringList{ok, length("12"), length("13"), end} << true << true;
    QTest::newRow("two lengths, other letter case")
        << QStringList{ok, length("12"), QStringLiteral("content-LENGTH:13\r\n"), end} << true << true;
    QTest::newRow("a list of one length") << QStringList{ok, length("12, 12"), end} << true << false;
    // The empty element between the commas is skipped; it is neither a malformed length nor a
    // different one.
    QTest::newRow("a list with an empty element") << QStringList{ok, length("12, ,12"), end} << true << false;
    QTest::newRow("a list of two lengths") << QStringList{ok, length("12,13"), end} << true << true;
    // Without its leading zeros "000" has no digits left, and it must still count as the same
    // length as "0".
    QTest::newRow("zero and empty agree")
        << QStringList{ok, length("0"), length("000"), end} << true << false;
    QTest::newRow("a length and a word")
        << QStringList{ok, length("12"), length("twelve"), end} << true << true;
    // The status line of the next answer starts a new head. Were the 5 kept, it would conflict
    // with the 12 that follows.
    QTest::newRow("lengths of an interim answer are forgotten")
        << QStringList{QStringLiteral("HTTP/1.1 100 Continue\r\n"), length("5"), end, ok, length("12"), end}
        << true << false;
    // Lines after the blank line that ends the final head are ignored. If the 13 were still read,
    // it would conflict with the 12 and make the length unusable.
    QTest::newRow("a length in the trailers is no part of the head")
        << QStringList{ok, QStringLiteral("Transfer-Encoding: chunked\r\n"), length("12"), end, length("13"),
                       end}
        << true << false;
    // The field name must match as a whole; a match on its ending would take the 13 as a second
    // length.
    QTest::newRow("other fields that end in Content-Length")
        << QStringList{ok, length("12"), QStringLiteral("X-Content-Length: 13\r\n"), end} << true << false;
    // A length must be decimal digits that a 64-bit count holds; libcurl would read a larger one until
    // the peer closes.
    QTest::newRow("the largest 64-bit length")
        << QStringList{ok, length("9223372036854775807"), end} << true << false;
    // This is 2 to the power of 63, which an unsigned 64-bit number would still hold. The limit is
    // that of a signed one.
    QTest::newRow("one past the largest 64-bit length")
        << QStringList{ok, length("9223372036854775808"), end} << true << true;
    QTest::newRow("a length past any 64-bit number")
        << QStringList{ok, length("99999999999999999999"), end} << true << true;
    // The number of digits alone must not decide, since the value here is only 12.
    QTest::newRow("leading zeros before a length that fits")
        << QStringList{ok, length("000000000000000000000012"), end} << true << false;
    QTest::newRow("a word alone") << QStringList{ok, length("twelve"), end} << true << true;
    // Number parsers often accept a leading sign, but here only digits count, even though the
    // value would be usable.
    QTest::newRow("a sign") << QStringList{ok, length("+12"), end} << true << true;
    QTest::newRow("a negative length") << QStringList{ok, length("-1"), end} << true << true;
    // Reading up to the first character that is not a digit would give 1; the whole value has to
    // be digits.
    QTest::newRow("digits with a space inside") << QStringList{ok, length("1 2"), end} << true << true;
    // Not only the lengths but also the verdict on them starts afresh with the next status line.
    QTest::newRow("an unusable length of an interim answer is forgotten")
        << QStringList{QStringLiteral("HTTP/1.1 100 Continue\r\n"), length("-1"), end, ok, length("12"), end}
        << true << false;
}

void ResponseHeadTest::followsTheHead() {
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    QFETCH(bool, unusable);

    device::ResponseHead head;
    for (const QString& line : lines) {
        // Lines go in one at a time, in order and with their line ends, because the head's state
        // depends on what came before: the same line counts in the head and is ignored in the
        // trailers.
        head.addLine(line.toStdString());
    }
    QCOMPARE(head.complete(), complete);
    QCOMPARE(head.unusableLength(), unusable);
}

void ResponseHeadTest::listsTheCodings_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("codings");

    const QString ok = QStringLiteral("HTTP/1.1 200 OK\r\n");
    const QString end = QStringLiteral("\r\n");
    // No blank is added after the colon, so each row decides itself which blanks surround the
    // value.
    const auto coding = [](const char* value) {
        return QStringLiteral("Content-Encoding:%1\r\n").arg(value);
    };

    QTest::newRow("none") << QStringList{ok, end} << QString();
    QTest::newRow("one field, its blanks trimmed")
        << QStringList{ok, coding(" gzip "), end} << QStringLiteral("gzip");
    // The value of a single field is kept as it was sent, including the blank after the comma.
    // Separate fields, as in the next row, are joined by a comma alone.
    QTest::newRow("a list") << QStringList{ok, coding("gzip, br"), end} << QStringLiteral("gzip, br");
    QTest::newRow("two fields, in their order")
        << QStringList{ok, coding("gzip"), QStringLiteral("content-ENCODING: br\r\n"), end}
        << QStringLiteral("gzip,br");
    // Only "gzip" is left; if the interim answer's coding were kept, the result would be
    // "br,gzip".
    QTest::newRow("codings of an interim answer are forgotten")
        << QStringList{QStringLiteral("HTTP/1.1 100 Continue\r\n"),
                       coding("br"),
                       end,
                       ok,
                       coding("gzip"),
                       end}
        << QStringLiteral("gzip");
    // The blank line has already ended the head, so a coding that follows the chunked body changes
    // nothing.
    QTest::newRow("a coding in the trailers is no part of the head")
        << QStringList{ok, QStringLiteral("Transfer-Encoding: chunked\r\n"), end, coding("gzip"), end}
        << QString();
    QTest::newRow("other fields that end in Content-Encoding")
        << QStringList{ok, QStringLiteral("X-Content-Encoding: gzip\r\n"), end} << QString();
}

void ResponseHeadTest::listsTheCodings() {
    QFETCH(QStringList, lines);
    QFETCH(QString, codings);

    device::ResponseHead head;
    for (const QString& line : lines) {
        head.addLine(line.toStdString());
    }
    // An answer without codings gives an empty string, which QCOMPARE treats as equal to the null
    // QString in the rows.
    QCOMPARE(QString::fromStdString(head.contentEncoding()), codings);
}

// No application object is created; these tests only pass strings to a ResponseHead and need no
// event loop.
QTEST_APPLESS_MAIN(ResponseHeadTest)
#include "tst_response_head.moc"
