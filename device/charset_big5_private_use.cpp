// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "charset_big5_private_use.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace device {
namespace {

struct PrivateUseReading {
    char16_t privateUse;
    std::u16string_view text;
};

// Every private-use character ICU's Big5-HKSCS gives for a code the standard's index of big5 maps
// (and its four two-character codes), with what browsers read there instead; the bytes at the end.
constexpr auto readings = std::to_array<PrivateUseReading>({
    {0xF303, u"\u31C0"},       // 88 40
    {0xF304, u"\u31C1"},       // 88 41
    {0xF305, u"\u31C2"},       // 88 42
    {0xF306, u"\u31C3"},       // 88 43
    {0xF307, u"\u31C4"},       // 88 44
    {0xF309, u"\u31C5"},       // 88 46
    {0xF30C, u"\u31C6"},       // 88 49
    {0xF30D, u"\u31C7"},       // 88 4A
    {0xF310, u"\u31C8"},       // 88 4D
    {0xF312, u"\u31C9"},       // 88 4F
    {0xF313, u"\u31CA"},       // 88 50
    {0xF314, u"\u31CB"},       // 88 51
    {0xF315, u"\u31CC"},       // 88 52
    {0xF317, u"\u31CD"},       // 88 54
    {0xF318, u"\u31CE"},       // 88 55
    {0xF325, u"\u00CA\u0304"}, // 88 62
    {0xF327, u"\u00CA\u030C"}, // 88 64
    {0xF344, u"\u00EA\u0304"}, // 88 A3
    {0xF346, u"\u00EA\u030C"}, // 88 A5
    {0xF34A, u"\u23DA"},       // 88 A9
    {0xF34B, u"\u23DB"},       // 88 AA
    {0xF57A, u"\u9FA6"},       // 8C 43
    {0xF5A4, u"\u9FA7"},       // 8C 6D
    {0xF5AB, u"\u9FA8"},       // 8C 74
    {0xF5CC, u"\u9FA9"},       // 8C B7
    {0xF5CE, u"\u9FAA"},       // 8C B9
    {0xF5D0, u"\u9FAB"},       // 8C BB
    {0xF5D5, u"\u9FAC"},       // 8C C0
    {0xF5EC, u"\u9FAD"},       // 8C D7
    {0xF5ED, u"\u9FAE"},       // 8C D8
    {0xF5EF, u"\u9FAF"},       // 8C DA
    {0xF602, u"\u9FB2"},       // 8C ED
    {0xF61C, u"\u9FB3"},       // 8D 48
    {0xF7E5, u"\u31CF"},       // C8 79
    {0xF7EB, u"\u9FB0"},       // C8 A1
    {0xF7ED, u"\u9FB1"},       // C8 A3
});

static_assert(std::ranges::is_sorted(readings, {}, &PrivateUseReading::privateUse),
              "looked up by binary search");

// ICU's Big5-HKSCS gives private-use characters of the Basic Multilingual Plane only.
bool isPrivateUse(QChar c) {
    return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
}

} // namespace

QString big5WithoutPrivateUse(const QString& icuText) {
    if (std::ranges::none_of(icuText, isPrivateUse)) {
        return icuText;
    }
    QString text;
    text.reserve(icuText.size());
    for (const QChar c : icuText) {
        if (!isPrivateUse(c)) {
            text += c;
            continue;
        }
        const auto* const reading =
            std::ranges::lower_bound(readings, c.unicode(), {}, &PrivateUseReading::privateUse);
        if (reading != readings.end() && reading->privateUse == c.unicode()) {
            text += QStringView(reading->text.data(), static_cast<qsizetype>(reading->text.size()));
        } else {
            text += QChar::ReplacementCharacter;
        }
    }
    return text;
}

} // namespace device
