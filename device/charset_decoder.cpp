// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "charset_decoder.h"

#include "charset_big5_private_use.h"
#include "encoding_labels.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <string>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <utility>

namespace device {
namespace {

struct IcuName {
    std::string_view standardName;
    const char* icuName;
    CharsetDecoder::Amendment amendment = CharsetDecoder::Amendment::none;
};

// Where ICU's converter of the standard's name decodes otherwise than the standard: ICU's EUC-KR lacks
// the Unified Hangul Code that browsers read under every Korean label, its GBK (windows-936) the
// four-byte forms of gb18030, whose decoder the standard gives every GBK label, its gb18030 the lone
// 0x80, and its Big5 (windows-950) the Hong Kong characters, which its Big5-HKSCS holds, partly as
// private-use characters. Every other name the table yields opens ICU's converter of that name, in
// ICU 72 and 76 alike.
constexpr std::array icuNames{
    IcuName{"euc-kr", "windows-949"},
    IcuName{"gbk", "gb18030", CharsetDecoder::Amendment::loneEightyIsEuro},
    IcuName{"gb18030", "gb18030", CharsetDecoder::Amendment::loneEightyIsEuro},
    IcuName{"big5", "ibm-1375_P100-2008", CharsetDecoder::Amendment::big5PrivateUse},
};

// The current Encoding Standard reads these as its replacement encoding, which the table of labels
// python3-webencodings ships still names by their old names.
constexpr std::array replacementEncodings{
    std::string_view("hz-gb-2312"),
    std::string_view("iso-2022-kr"),
};

// ICU's own substitute for a lone byte is U+001A in some charsets; a body always gets U+FFFD.
void substituteReplacementCharacter(const void* /*context*/, UConverterToUnicodeArgs* arguments,
                                    const char* /*codeUnits*/, int32_t /*length*/,
                                    UConverterCallbackReason reason, UErrorCode* error) {
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) {
        return; // reset, close or clone: nothing to write
    }
    *error = U_ZERO_ERROR;
    constexpr UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(arguments, &replacement, 1, 0, error);
}

// The standard's gb18030 decoder reads a lone 0x80 as the euro sign, as windows-936 does; ICU's
// gb18030 has no such byte.
void readLoneEightyAsEuro(const void* context, UConverterToUnicodeArgs* arguments, const char* codeUnits,
                          int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
    if (reason == UCNV_ILLEGAL && length == 1 && codeUnits[0] == '\x80') {
        *error = U_ZERO_ERROR;
        constexpr UChar euro = 0x20AC;
        ucnv_cbToUWriteUChars(arguments, &euro, 1, 0, error);
        return;
    }
    substituteReplacementCharacter(context, arguments, codeUnits, length, reason, error);
}

bool isWideUnicodeType(UConverterType type) {
    switch (type) {
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF16:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_UTF32:
        return true;
    default:
        return false;
    }
}

// Some converters (UTF-7's base64, for one) can spell out a surrogate without its partner; the text
// gets U+FFFD in its place, as for any other malformed sequence.
void replaceLoneSurrogates(QString& text) {
    QChar* units = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()) {
            ++i;
        } else if (units[i].isSurrogate()) {
            units[i] = QChar::ReplacementCharacter;
        }
    }
}

QString decodeUtf8(std::string_view bytes) {
    // Stateless: a sequence cut off at the end becomes U+FFFD instead of waiting for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The replacement encoding, which browsers give the ISO-2022 and HZ variants whose escapes could hide
// markup: any body at all becomes one U+FFFD.
QString decodeReplacement(std::string_view bytes) {
    return bytes.empty() ? QString() : QString(QChar::ReplacementCharacter);
}

// x-user-defined: ASCII as it is, every byte above it to the private-use character U+F700 + byte.
QString decodeUserDefined(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    std::ranges::transform(bytes, text.begin(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return QChar(byte < 0x80 ? char16_t{byte} : static_cast<char16_t>(0xF700 + byte));
    });
    return text;
}

} // namespace

void CharsetDecoder::ConverterCloser::operator()(UConverter* converter) const noexcept {
    ucnv_close(converter);
}

CharsetDecoder::CharsetDecoder(Builtin builtin)
    : builtin_(builtin) {}

CharsetDecoder::CharsetDecoder(Converter converter, bool wideUnicode, Amendment amendment)
    : converter_(std::move(converter))
    , wideUnicode_(wideUnicode)
    , amendment_(amendment) {}

std::optional<CharsetDecoder> CharsetDecoder::openIcu(const char* name, Amendment amendment) {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &error));
    if (U_FAILURE(error) || !converter) {
        return std::nullopt;
    }
    const UConverterToUCallback onError =
        amendment == Amendment::loneEightyIsEuro ? readLoneEightyAsEuro : substituteReplacementCharacter;
    ucnv_setToUCallBack(converter.get(), onError, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) {
        return std::nullopt;
    }
    const UConverterType type = ucnv_getType(converter.get());
    if (type == UCNV_UTF8) {
        return utf8();
    }
    // UTF-16 without a byte-order mark is little-endian to Windows and to web browsers alike.
    if (type == UCNV_UTF16) {
        return openIcu("UTF-16LE");
    }
    return CharsetDecoder(std::move(converter), isWideUnicodeType(type), amendment);
}

// The one place a name of the standard becomes a decoder: a name the table yields and ICU lacks
// (ISO-8859-16 in Debian's ICU) fails here rather than being tried under another meaning.
std::optional<CharsetDecoder> CharsetDecoder::forStandardEncoding(std::string_view encoding) {
    if (encoding == "utf-8") {
        return utf8();
    }
    if (std::ranges::find(replacementEncodings, encoding) != replacementEncodings.end()) {
        return CharsetDecoder(Builtin::replacement);
    }
    if (encoding == "x-user-defined") {
        return CharsetDecoder(Builtin::userDefined);
    }
    const auto* const renamed = std::ranges::find(icuNames, encoding, &IcuName::standardName);
    if (renamed != icuNames.end()) {
        return openIcu(renamed->icuName, renamed->amendment);
    }
    return openIcu(std::string(encoding).c_str());
}

std::optional<CharsetDecoder> CharsetDecoder::named(std::string_view label) {
    if (const auto encoding = encodingForLabel(label)) {
        return forStandardEncoding(*encoding);
    }
    // ICU reads the name as a C string: what follows a NUL would be dropped unseen.
    if (label.empty() || label.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return openIcu(std::string(label).c_str());
}

CharsetDecoder CharsetDecoder::utf8() {
    return CharsetDecoder(Builtin::utf8);
}

std::optional<QString> CharsetDecoder::decode(std::string_view bytes) {
    switch (builtin_) {
    case Builtin::utf8:
        return decodeUtf8(bytes);
    case Builtin::replacement:
        return decodeReplacement(bytes);
    case Builtin::userDefined:
        return decodeUserDefined(bytes);
    case Builtin::none:
        break;
    }
    // Most charsets give at most one UTF-16 unit per byte; the loop grows the text for those that do not.
    QString text(static_cast<qsizetype>(bytes.size()) + 16, Qt::Uninitialized);
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    qsizetype written = 0;
    for (;;) {
        auto* const begin = reinterpret_cast<UChar*>(text.data());
        UChar* target = begin + written;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter_.get(), &target, begin + text.size(), &source, sourceEnd, nullptr, true,
                       &error);
        written = target - begin;
        if (error != U_BUFFER_OVERFLOW_ERROR) {
            ucnv_reset(converter_.get());
            if (U_FAILURE(error)) {
                return std::nullopt;
            }
            break;
        }
        text.resize(text.size() * 2);
    }
    text.truncate(written);
    replaceLoneSurrogates(text);
    if (amendment_ == Amendment::big5PrivateUse) {
        return big5WithoutPrivateUse(text);
    }
    return text;
}

} // namespace device
