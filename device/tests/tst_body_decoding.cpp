// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/body_decoding.h"
#include "document_text.h"

#include <QTest>
#include <optional>
#include <string>
#include <vector>

using support::describeText;

// Expected texts are written as code points and compared as the UTF-16 text decoding gives, so that
// a stray surrogate cannot pass for a character; failure is nullopt.
using Decoded = std::optional<std::u32string>;
// QTest::addColumn() and QFETCH look types up in Qt's meta-type system, so both column types are
// declared before their first use there. The macro has to stand at global scope.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Decoded)

namespace {

// Takes the UTF-16 form that decodes() compares, not the table's code points, so that both halves
// of the failure message are rendered in the same way. An empty text still goes to describeText();
// only nullopt becomes the word failure.
QString describe(const std::optional<QString>& decoded) {
    return decoded ? describeText(*decoded) : QStringLiteral("failure");
}

// Code points to UTF-16 one by one: QString::fromUcs4 would take a leading U+FEFF for a byte-order mark.
std::optional<QString> asText(const Decoded& expected) {
    // An expected failure has to stay nullopt through the conversion. Turned into an empty
    // QString, it would match a body that decoded to nothing.
    if (!expected) {
        return std::nullopt;
    }
    // For an expected U"" the loop adds nothing and this stays a null QString, which still
    // compares equal to an empty one.
    QString text;
    for (const char32_t c : *expected) {
        // Gives one unit for a character inside the BMP and a surrogate pair for one outside it:
        // U+1F60C becomes D83D DE0C, the two units that the UTF-16LE row spells as the bytes 3D D8
        // 0C DE. A leading U+FEFF is added like any other character, which the row with two UTF-8
        // marks depends on, since its second mark must survive.
        text += QChar::fromUcs4(c);
    }
    return text;
}

// Needed wherever a body or label contains NUL, as nearly all UTF-16 text with Latin letters does;
// a string made from the bare literal would stop there. The size is counted by hand and leaves out
// the literal's own terminator. In the row with a NUL after the label, 27 is 18 for "text/xml;
// charset=", 1 for the opening quote, 6 for latin1, 1 for the NUL and 1 for the closing quote.
std::string bytes(const char* data, std::size_t size) {
    return {data, size};
}

// Every byte from first to last, and the code points from first to last.
std::string byteRange(int first, int last) {
    std::string out;
    // Both ends are included, so byteRange(0x80, 0xFF) gives 128 bytes. The int counter can step
    // to 0x100 and end the loop, which an 8-bit counter could not do when last is 0xFF. The bounds
    // are expected to lie within 0 to 0xFF, because the cast below keeps just the low eight bits.
    // A first greater than last gives an empty string.
    for (int b = first; b <= last; ++b) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}
// Pairs with byteRange() where a byte and its code point have the same value, as in x-user-defined
// below 0x80 and in windows-1252 from 0xA0 up. Elsewhere the expected text has to be written out.
std::u32string codePointRange(char32_t first, char32_t last) {
    std::u32string out;
    for (char32_t c = first; c <= last; ++c) {
        out.push_back(c);
    }
    return out;
}

// What browsers make of the bytes 0x80 to 0xFF under an ISO-8859-1 label, which names windows-1252:
// its own characters from 0x80 to 0x9F (the five bytes it leaves free stay C1 controls), the same code
// points above.
std::u32string windows1252HighCodePoints() {
    return U"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ" + codePointRange(0xA0, 0xFF);
}

// The long UTF-8 row uses it to make 12000 copies of a three-byte sequence, 36000 bytes that must
// come out as 12000 characters. A count of zero gives an empty string.
std::string repeatedBytes(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// The count is the number of bytes that could not be decoded, not the number of broken sequences.
// The cut-off form F0 9F 98 is one sequence but expects three replacements, and F4 90 80 80
// expects four.
std::u32string replacements(std::size_t count) {
    // With braces the initializer-list constructor would be chosen, and the count would be taken
    // for a character.
    return std::u32string(count, U'\uFFFD'); // NOLINT(modernize-return-braced-init-list)
}

const std::string latin1Kitchen = "K\xFC"
                                  "che";

} // namespace

// How a body's bytes become text: a byte-order mark decides; otherwise the Content-Type's charset;
// otherwise the XML declaration's encoding; otherwise UTF-8. Bad sequences become U+FFFD, and only a
// charset no converter knows fails.
class BodyDecodingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name, that of the test plus _data, and does not run it as a
    // test of its own. Renaming one of the two without the other would leave decodes() with no
    // rows.
    void decodes_data();
    void decodes();
};

// The numbered groups follow the order of precedence, and several rows set two sources against
// each other so that the loser would show. After a UTF-8 mark, C3 BC must give ü although the
// label says iso-8859-1, under which it would be two characters. A latin1 label must beat a
// declaration that says utf-8: the byte FC then gives ü, where UTF-8 would give U+FFFD. An empty
// charset counts as no label and leaves the choice to the declaration.
void BodyDecodingTest::decodes_data() {
    // Names and types here must agree with the QFETCH lines in decodes(), and the order with the
    // values streamed in the loop at the end.
    QTest::addColumn<std::string>("body");
    QTest::addColumn<std::string>("contentType");
    QTest::addColumn<Decoded>("expected");

    // Holds no text and stands for a charset that cannot be resolved. Broken bytes under a known
    // charset never expect it in this table: they expect U+FFFD, and even the labels of the
    // replacement encoding expect a text.
    const Decoded failure;
    struct Row {
        // Printed with a failing row, so each row needs a tag of its own to be found again.
        const char* tag;
        std::string body;
        // The whole header value, not just the charset, since finding the parameter is part of
        // what is tested: a quoted title containing ";charset=latin1" must not be taken for it.
        // Empty stands for an answer without the header.
        std::string contentType;
        // Code points, so a character outside the BMP is one element here and becomes two units
        // only in asText(). A plain U"" literal ends at its first NUL, so the rows that expect NUL
        // build the string with an explicit length.
        Decoded expected;
    };
    // For a label, the choice of bytes is what proves the encoding. 0x80 is the euro sign in
    // windows-1252 but the control U+0080 in ICU's own latin1, so it tells whether the table of
    // labels or ICU's names were used: latin1 expects the euro sign, while the same label with a
    // no-break space after it expects U+0080. A body of plain ASCII would pass under either. When
    // adding a label, pick a byte that the likely wrong encodings read differently.
    const std::vector<Row> rows{
        // 1. A byte-order mark decides, whatever the label says.
        {"UTF-8 mark dropped", "\xEF\xBB\xBF<a/>", "", U"<a/>"},
        {"UTF-8 mark only", "\xEF\xBB\xBF", "text/xml; charset=utf-8", U""},
        {"only the leading UTF-8 mark dropped",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         "", U"\uFEFFa"},
        {"UTF-8 mark later is a character", "a\xEF\xBB\xBF", "", U"a\uFEFF"},
        {"UTF-8 mark over a latin-1 label", "\xEF\xBB\xBF\xC3\xBC", "text/xml; charset=iso-8859-1", U"ü"},
        {"UTF-8 mark over an unknown label",
         "\xEF\xBB\xBF"
         "a",
         "text/xml; charset=x-no-such-charset", U"a"},
        {"UTF-16LE mark over a UTF-8 label", bytes("\xFF\xFE<\0\xFC\0", 6), "text/xml; charset=utf-8", U"<ü"},
        {"UTF-16BE mark", bytes("\xFE\xFF\0<\x04\x30", 6), "", U"<а"},
        {"UTF-16LE mark with a pair outside the BMP", bytes("\xFF\xFE\x3D\xD8\x0C\xDE", 6), "", U"😌"},
        {"UTF-16LE mark over an XML declaration", bytes("\xFF\xFE<\0?\0x\0m\0l\0 \0?\0>\0", 18), "",
         U"<?xml ?>"},
        {"UTF-16LE mark, odd byte at the end",
         bytes("\xFF\xFE"
               "a\0b",
               5),
         "", U"a\uFFFD"},
        {"UTF-16LE mark, lone surrogate",
         bytes("\xFF\xFE\x00\xD8"
               "a\0",
               6),
         "", U"\uFFFDa"},

        // 2. The charset parameter of Content-Type, under any label the converter knows.
        {"utf-8", "\xE2\x82\xAC", "text/xml; charset=utf-8", U"€"},
        {"upper case", "\xE2\x82\xAC", "TEXT/XML; CHARSET=UTF-8", U"€"},
        {"utf8 alias", "\xE2\x82\xAC", "text/xml;charset=utf8", U"€"},
        {"quoted", "\xE2\x82\xAC", "text/xml; charset=\"UTF-8\"", U"€"},
        {"among other parameters", "\xE2\x82\xAC", "text/xml; q=1; charset=utf-8; format=flowed", U"€"},
        {"quoted with ; inside an earlier parameter", "\xE2\x82\xAC",
         "text/xml; title=\"a;charset=latin1\"; charset=utf-8", U"€"},
        {"ISO-8859-1", "\xE4", "text/xml; charset=ISO-8859-1", U"ä"},
        {"ISO-8859-1 every high byte, as windows-1252", byteRange(0x80, 0xFF), "text/xml; charset=iso-8859-1",
         windows1252HighCodePoints()},
        {"latin1 alias", latin1Kitchen, "text/xml; charset=latin1", U"Küche"},
        {"iso_8859-1 alias", latin1Kitchen, "text/xml; charset=iso_8859-1", U"Küche"},
        {"quoted upper-case alias", latin1Kitchen, "text/xml; Charset=\"LATIN1\"", U"Küche"},
        {"UTF-8 bytes read as latin-1", "\xC3\xA4", "text/xml; charset=latin1", U"Ã¤"},
        {"windows-1252", "\x80\x93\x94", "text/xml; charset=windows-1252", U"€“”"},
        {"windows-1252 under cp1252", "\x80", "text/xml; charset=CP1252", U"€"},
        {"ASCII document labelled windows-1252", "<a>Pump</a>", "text/html; charset=windows-1252",
         U"<a>Pump</a>"},
        {"ISO-8859-2", "\xA3\xF3", "text/xml; charset=iso-8859-2", U"Łó"},
        {"ISO-8859-15", "\xA4", "text/xml; charset=ISO-8859-15", U"€"},
        {"KOI8-R", "\xEE\xC1\xD3\xCF\xD3", "text/xml; charset=koi8-r", U"Насос"},
        {"Shift_JIS", "\x82\xA0\x83\x7C", "text/xml; charset=Shift_JIS", U"あポ"},
        {"GB18030", "\xB1\xC3\x81\x30\x81\x30", "text/xml; charset=GB18030", U"泵\u0080"},
        {"Big5", "\xA4\x40", "text/xml; charset=big5", U"一"},
        {"UTF-16LE", bytes("a\0\xFC\0", 4), "text/xml; charset=UTF-16LE", U"aü"},
        {"UTF-16BE", bytes("\0a\0\xFC", 4), "text/xml; charset=utf-16be", U"aü"},
        {"UTF-16 without a mark is little-endian", bytes("a\0b\0", 4), "text/xml; charset=utf-16", U"ab"},
        {"us-ascii", "abc", "text/xml; charset=us-ascii", U"abc"},
        {"us-ascii with a high byte, as windows-1252", "a\x80", "text/xml; charset=us-ascii", U"a€"},
        {"label over the XML declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\xFC",
         "text/xml; charset=latin1", U"<?xml version=\"1.0\" encoding=\"utf-8\"?>ü"},
        {"unknown label", "abc", "text/xml; charset=x-no-such-charset", failure},
        {"made-up name", "abc", "text/xml; charset=\"utf-8x\"", failure},
        {"truncated Shift_JIS", "a\x82", "text/xml; charset=shift_jis", U"a\uFFFD"},
        {"truncated GB18030", "a\x81\x30", "text/xml; charset=gb18030", U"a\uFFFD"},
        {"unassigned byte", "a\x81", "text/xml; charset=shift_jis", U"a\uFFFD"},
        {"UTF-7 spelling out a lone surrogate", "a+2D0-b", "text/xml; charset=utf-7", U"a\uFFFDb"},
        {"UTF-7 spelling out a pair", "+2D3eDA-", "text/xml; charset=utf-7", U"😌"},

        // A label is read through the Encoding Standard's table of labels first: every encoding the table
        // names, under one or two of its labels, with bytes that show which encoding decoded them.
        {"ISO-8859-1 names windows-1252", "\x80uro", "text/xml; charset=ISO-8859-1", U"€uro"},
        {"us-ascii names windows-1252", latin1Kitchen, "text/xml; charset=us-ascii", U"Küche"},
        {"latin1 names windows-1252", "\x80", "text/xml; charset=latin1", U"€"},
        {"ANSI_X3.4-1968 names windows-1252", "\x93\x94", "text/xml; charset=ANSI_X3.4-1968", U"“”"},
        {"latin5 names windows-1254", "\x80\xD0", "text/xml; charset=latin5", U"€Ğ"},
        {"ISO-8859-9 names windows-1254", "\x80\xFD", "text/xml; charset=ISO-8859-9", U"€ı"},
        {"TIS-620 names windows-874", "\x80\xA1", "text/xml; charset=TIS-620", U"€ก"},
        {"ISO-8859-11 names windows-874", "\x96\xA1", "text/xml; charset=ISO-8859-11", U"–ก"},
        {"GB2312 names GBK", "\x80\xB1\xC3", "text/xml; charset=GB2312", U"€泵"},
        {"chinese names GBK", "\xB1\xC3", "text/xml; charset=chinese", U"泵"},
        {"gb18030 keeps its four-byte forms", "\x81\x30\x81\x30", "text/xml; charset=gb18030", U"\u0080"},
        // GBK is read with the gb18030 decoder: its four-byte forms, A2 E3 as the euro sign and a lone 0x80
        // as one too.
        {"GBK reads four-byte forms", "\x81\x30\x8A\x31", "text/xml; charset=GBK", U"ä"},
        {"GB2312 reads four-byte forms", "\x81\x30\x8A\x31\x81\x30\x81\x30", "text/xml; charset=GB2312",
         U"ä\u0080"},
        {"x-gbk reads a four-byte form outside the BMP", "\x90\x30\x81\x30", "text/xml; charset=x-gbk",
         U"\U00010000"},
        {"csgb2312 reads A2 E3 as the euro sign", "\xA2\xE3", "text/xml; charset=csgb2312", U"€"},
        {"iso-ir-58 reads a lone 0x80 as the euro sign",
         "a\x80"
         "b",
         "text/xml; charset=iso-ir-58", U"a€b"},
        {"gb18030 reads a lone 0x80 as the euro sign", "\x80\xB1\xC3", "text/xml; charset=gb18030", U"€泵"},
        {"0x80 after a cut-off four-byte form is the euro sign", "\x81\x30\x80",
         "text/xml; charset=gb_2312-80", U"\uFFFD0€"},
        {"0x80 as a second byte is no euro sign", "\x81\x80", "text/xml; charset=gb_2312", U"亐"},
        {"gbk, byte 0xFF",
         "\xFF"
         "a",
         "text/xml; charset=gbk", U"\uFFFDa"},
        {"csiso58gb231280 reads a plain GBK pair", "\xB1\xC3\x81\x40", "text/xml; charset=csiso58gb231280",
         U"泵丂"},
        {"x-x-big5 names Big5", "\xA4\x40", "text/xml; charset=x-x-big5", U"一"},
        // Big5 includes the Hong Kong characters, none of them private-use.
        {"Big5 reads 88 62 as two characters", "\x88\x62", "text/xml; charset=big5", U"\u00CA\u0304"},
        {"big5-hkscs reads 88 64 as two characters", "\x88\x64", "text/xml; charset=big5-hkscs",
         U"\u00CA\u030C"},
        {"cn-big5 reads 88 A3 and 88 A5 as two characters each", "\x88\xA3\x88\xA5",
         "text/xml; charset=cn-big5", U"\u00EA\u0304\u00EA\u030C"},
        {"csbig5 reads a Hong Kong character of extension A", "\x87\x40", "text/xml; charset=csbig5", U"䏰"},
        {"x-x-big5 reads a Hong Kong character outside the BMP", "\x87\x45", "text/xml; charset=x-x-big5",
         U"\U00027267"},
        {"Big5 reads Hong Kong characters Unicode encoded late", "\x88\x40\x88\xA9\x8C\x43",
         "text/xml; charset=big5", U"㇀⏚龦"},
        {"Big5 code the standard leaves unassigned", "\x81\xA1", "text/xml; charset=big5", U"\uFFFD"},
        {"Big5 reads the ETEN extension", "\xC6\xA1\xF9\xFE", "text/xml; charset=big5", U"①￭"},
        {"Big5 plain pairs", "\xA4\x40\xA4\xA1", "text/xml; charset=big5", U"一丑"},
        {"Big5 lone 0x80", "a\x80", "text/xml; charset=big5", U"a\uFFFD"},
        {"Big5 cut off after a first byte", "a\xA4", "text/xml; charset=big5", U"a\uFFFD"},
        {"x-euc-jp names EUC-JP", "\xA4\xA2", "text/xml; charset=x-euc-jp", U"あ"},
        {"csiso2022jp names ISO-2022-JP", "a\x1B$B$\"\x1B(Bb", "text/xml; charset=csiso2022jp", U"aあb"},
        {"windows-31j names Shift_JIS", "\x82\xA0\x83\x40", "text/xml; charset=windows-31j", U"あァ"},
        {"ms_kanji names Shift_JIS", "\x82\xA0", "text/xml; charset=ms_kanji", U"あ"},
        {"EUC-KR reads the Unified Hangul Code", "\xB0\xA1\x81\x41", "text/xml; charset=euc-kr", U"가갂"},
        {"ks_c_5601-1987 names EUC-KR", "\x81\x41", "text/xml; charset=ks_c_5601-1987", U"갂"},
        {"koi names KOI8-R", "\xEE\xC1", "text/xml; charset=koi", U"На"},
        {"KOI8-U", "\xA4\xC1", "text/xml; charset=KOI8-U", U"єа"},
        {"866 names IBM866", "\x80\xE0", "text/xml; charset=866", U"Ар"},
        {"mac names macintosh", "\x80\xDB", "text/xml; charset=mac", U"Ä€"},
        {"x-mac-ukrainian names x-mac-cyrillic", "\x80\xA2\xFF", "text/xml; charset=x-mac-ukrainian", U"АҐ€"},
        {"l2 names ISO-8859-2", "\xA3", "text/xml; charset=l2", U"Ł"},
        {"latin3 names ISO-8859-3", "\xA1", "text/xml; charset=latin3", U"Ħ"},
        {"l4 names ISO-8859-4", "\xA2", "text/xml; charset=l4", U"ĸ"},
        {"cyrillic names ISO-8859-5", "\xB0", "text/xml; charset=cyrillic", U"А"},
        {"arabic names ISO-8859-6", "\xC7", "text/xml; charset=arabic", U"ا"},
        {"greek names ISO-8859-7", "\xE1", "text/xml; charset=greek", U"α"},
        {"hebrew names ISO-8859-8", "\xE0", "text/xml; charset=hebrew", U"א"},
        {"logical names ISO-8859-8-I", "\xE0", "text/xml; charset=logical", U"א"},
        {"latin6 names ISO-8859-10", "\xA1", "text/xml; charset=latin6", U"Ą"},
        {"iso885913 names ISO-8859-13", "\xA1", "text/xml; charset=iso885913", U"”"},
        {"iso8859-14 names ISO-8859-14", "\xA1", "text/xml; charset=iso8859-14", U"Ḃ"},
        {"l9 names ISO-8859-15", "\xA4", "text/xml; charset=l9", U"€"},
        {"x-cp1250 names windows-1250", "\x8A", "text/xml; charset=x-cp1250", U"Š"},
        {"cp1251 names windows-1251", "\xC0", "text/xml; charset=cp1251", U"А"},
        {"x-cp1253 names windows-1253", "\xB8", "text/xml; charset=x-cp1253", U"Έ"},
        {"cp1255 names windows-1255", "\xE0", "text/xml; charset=cp1255", U"א"},
        {"cp1256 names windows-1256", "\x81", "text/xml; charset=cp1256", U"پ"},
        {"x-cp1257 names windows-1257", "\xB8", "text/xml; charset=x-cp1257", U"ø"},
        {"cp1258 names windows-1258", "\xC3", "text/xml; charset=cp1258", U"Ă"},
        {"unicode-1-1-utf-8 names UTF-8", "\xE2\x82\xAC", "text/xml; charset=unicode-1-1-utf-8", U"€"},
        {"utf-16le", bytes("\xAC\x20", 2), "text/xml; charset=utf-16le", U"€"},
        {"x-user-defined", "a\x80\xFF", "text/xml; charset=x-user-defined", U"a\uF780\uF7FF"},
        {"x-user-defined keeps every byte below 0x80", byteRange(0x00, 0x7F),
         "text/xml; charset=x-user-defined", codePointRange(0x00, 0x7F)},
        {"iso-2022-kr is the replacement encoding", "\x1B$)Cabc", "text/xml; charset=iso-2022-kr", U"\uFFFD"},
        {"csiso2022kr is the replacement encoding", "abc", "text/xml; charset=csiso2022kr", U"\uFFFD"},
        {"hz-gb-2312 is the replacement encoding", "a~{<V~}b", "text/xml; charset=hz-gb-2312", U"\uFFFD"},
        {"empty body in the replacement encoding", "", "text/xml; charset=hz-gb-2312", U""},
        {"replacement names an encoding but is no label of it", "abc", "text/xml; charset=replacement",
         failure},
        {"ISO-8859-16, which ICU has no table for", "\xA1", "text/xml; charset=iso-8859-16", failure},
        // Compared as the standard compares labels: ASCII whitespace trimmed, ASCII letters without case.
        {"label with ASCII whitespace around it", "\x80", "text/xml; charset=\" \t\n\f\rLaTiN1 \"", U"€"},
        {"no-break space is no ASCII whitespace: ICU's latin1, not the table's", "\x80",
         "text/xml; charset=\"latin1\xC2\xA0\"", U"\u0080"},
        {"vertical tab is no ASCII whitespace: ICU's latin1, not the table's", "\x80",
         "text/xml; charset=\"\vlatin1\"", U"\u0080"},
        {"utf only begins labels of the table", "ab", "text/xml; charset=utf", failure},
        {"latin only begins labels of the table", "\x80", "text/xml; charset=latin", failure},
        {"label with a Kelvin sign for its k", "\xC1", "text/xml; charset=\"\xE2\x84\xAAoi8-r\"", failure},
        {"label with a NUL after it", "\x80", bytes("text/xml; charset=\"latin1\0\"", 27), failure},
        // A label the table does not hold is still read under ICU's names.
        {"IBM437, which only ICU knows", "\x80", "text/xml; charset=IBM437", U"Ç"},
        {"UTF-32BE, which only ICU knows", bytes("\0\0\0a\0\x01\xF6\x0C", 8), "text/xml; charset=UTF-32BE",
         U"a😌"},
        {"ibm-819, which only ICU knows, as ICU reads it", "\x80", "text/xml; charset=ibm-819", U"\u0080"},
        // UTF-16 without a byte-order mark is little-endian under ICU's names for it too, as utf-16 is.
        {"ucs-2, which only ICU knows, is little-endian", bytes("a\0\xAC\x20", 4), "text/xml; charset=ucs-2",
         U"a€"},
        {"unicode, which only ICU knows, is little-endian", bytes("a\0\xAC\x20", 4),
         "text/xml; charset=unicode", U"a€"},
        {"utf16, which only ICU knows, is little-endian", bytes("a\0\xAC\x20", 4), "text/xml; charset=UTF16",
         U"a€"},

        // 3. The encoding of an XML declaration at the very start.
        {"XML declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xFC</a>", "application/xml",
         U"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>ü</a>"},
        {"XML declaration with single quotes and blanks",
         "<?xml version='1.0' encoding = 'windows-1252' ?>\x80", "",
         U"<?xml version='1.0' encoding = 'windows-1252' ?>€"},
        {"XML declaration after other attributes",
         "<?xml version=\"1.0\" standalone=\"yes\"\n encoding=\"koi8-r\"?>\xC1", "text/xml",
         U"<?xml version=\"1.0\" standalone=\"yes\"\n encoding=\"koi8-r\"?>а"},
        {"XML declaration without encoding", "<?xml version=\"1.0\"?>\xC3\xBC", "text/xml",
         U"<?xml version=\"1.0\"?>ü"},
        {"XML declaration naming an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-nothing\"?>", "",
         failure},
        {"XML declaration read through the table of labels",
         "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\x80", "",
         U"<?xml version=\"1.0\" encoding=\"us-ascii\"?>€"},
        {"XML declaration naming UTF-16 in ASCII",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xC3\xBC</a>", "",
         U"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>ü</a>"},
        {"XML declaration not at the very start", "\n<?xml version=\"1.0\" encoding=\"latin1\"?>\xFC", "",
         U"\n<?xml version=\"1.0\" encoding=\"latin1\"?>\uFFFD"},
        {"processing instruction that is no declaration", "<?xml-stylesheet encoding=\"latin1\"?>\xFC", "",
         U"<?xml-stylesheet encoding=\"latin1\"?>\uFFFD"},
        {"attribute that only ends in encoding", "<?xml version=\"1.0\" myencoding=\"latin1\"?>\xFC", "",
         U"<?xml version=\"1.0\" myencoding=\"latin1\"?>\uFFFD"},
        {"declaration that never ends",
         "<?xml version=\"1.0\" encoding=\"latin1\"" + std::string(2000, ' ') + "\xFC", "",
         U"<?xml version=\"1.0\" encoding=\"latin1\"" + std::u32string(2000, U' ') + U"\uFFFD"},
        {"empty charset leaves it to the declaration", "<?xml version=\"1.0\" encoding=\"latin1\"?>\xFC",
         "text/xml; charset=", U"<?xml version=\"1.0\" encoding=\"latin1\"?>ü"},

        // 4. Otherwise UTF-8.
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
        {"U+007F", "\x7F", "", U"\u007F"},
        {"U+0080", "\xC2\x80", "", U"\u0080"},
        {"U+07FF", "\xDF\xBF", "", U"\u07FF"},
        {"U+0800", "\xE0\xA0\x80", "", U"\u0800"},
        {"U+D7FF", "\xED\x9F\xBF", "", U"\uD7FF"},
        {"U+E000", "\xEE\x80\x80", "", U"\uE000"},
        {"U+FFFF", "\xEF\xBF\xBF", "", U"\uFFFF"},
        {"U+10000", "\xF0\x90\x80\x80", "", U"\U00010000"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "", U"\U0010FFFF"},
        {"12000 euro signs", repeatedBytes("\xE2\x82\xAC", 12000), "", std::u32string(12000, U'€')},

        // 5. Malformed or truncated sequences become U+FFFD, one for each byte that is no character.
        {"ISO-8859-1 bytes read as UTF-8", latin1Kitchen, "text/xml", U"K\uFFFDche"},
        {"lone continuation byte", "a\x80", "", U"a\uFFFD"},
        {"truncated two-byte form", "a\xC3", "", U"a\uFFFD"},
        {"truncated three-byte form", "\xE2\x82", "", replacements(2)},
        {"truncated four-byte form", "\xF0\x9F\x98", "text/xml; charset=utf-8", replacements(3)},
        {"bad continuation", "\xC3\x28", "", U"\uFFFD("},
        {"byte 0xFE", "\xFE", "", replacements(1)},
        {"overlong slash", "\xC0\xAF", "", replacements(2)},
        {"overlong three-byte", "\xE0\x80\xAF", "", replacements(3)},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", "", replacements(4)},
        {"encoded surrogate", "\xED\xA0\x80", "", replacements(3)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "", replacements(4)},
        {"bad bytes inside a name", "<Name>a\x80z</Name>", "", U"<Name>a\uFFFDz</Name>"},

        // NUL is an ordinary character.
        {"NUL in UTF-8", bytes("a\0b\0", 4), "", std::u32string(U"a\0b\0", 4)},
        {"NUL in latin-1", bytes("\0\xE4", 2), "text/plain; charset=latin1", std::u32string(U"\0ä", 2)},
    };
    // The rows can be local to this function because streaming copies the values into Qt Test's
    // own table before decodes() runs.
    for (const auto& row : rows) {
        // The order must be that of the addColumn() calls. Body and content type are both
        // std::string, so swapping those two would go unnoticed by the type check and show only as
        // wrong results.
        QTest::newRow(row.tag) << row.body << row.contentType << row.expected;
    }
}

// Runs once per row. Each QFETCH declares a local variable with the name of a column and fills it
// from the current row, and its type must be exactly the one the column was added with.
void BodyDecodingTest::decodes() {
    QFETCH(std::string, body);
    QFETCH(std::string, contentType);
    QFETCH(Decoded, expected);

    const std::optional<QString> decoded = device::decodeBody(body, contentType);
    // The expected side is converted to UTF-16, not the decoded side to code points. For the bytes
    // FF FE 00 D8 61 00 the row expects U+FFFD and then a. A decoder that let the lone D800
    // through would differ here, whereas QString's conversion to UCS-4 replaces a lone surrogate
    // with U+FFFD and would hide the mistake.
    const std::optional<QString> expectedText = asText(expected);

    // The optionals are compared whole: both empty, or both holding the same units. An empty body
    // under hz-gb-2312 must therefore give an empty text, and nullopt would fail the row.
    QVERIFY2(
        decoded == expectedText,
        qPrintable(QStringLiteral("got %1, expected %2").arg(describe(decoded), describe(expectedText))));
}

// Supplies a main() with a QCoreApplication, enough for a test that opens no window. The class is
// declared in a .cpp file, so its generated meta-object code has to be included after it, on the
// next line.
QTEST_GUILESS_MAIN(BodyDecodingTest)
#include "tst_body_decoding.moc"
