// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "encoding_labels.h"

#include "ascii_text.h"

#include <algorithm>
#include <array>
#include <string>

namespace device {
namespace {

struct LabelRow {
    std::string_view label;
    std::string_view encoding;
};

constexpr auto labelRows = std::to_array<LabelRow>({
#include "encoding_label_table.inc"
});

// Labels in order, character by character. std::string_view's own ordering subtracts the two lengths
// as unsigned numbers, which the fuzzing build's conversion checks report from inside the library.
constexpr bool labelBefore(std::string_view a, std::string_view b) {
    return std::ranges::lexicographical_compare(a, b);
}

static_assert(std::ranges::is_sorted(labelRows, labelBefore, &LabelRow::label),
              "the lookup is a binary search");

} // namespace

std::optional<std::string_view> encodingForLabel(std::string_view label) {
    std::string key(ascii::trimmedOf(label, ascii::isWhitespace));
    std::ranges::transform(key, key.begin(), ascii::lower);
    const auto* const row =
        std::ranges::lower_bound(labelRows, std::string_view(key), labelBefore, &LabelRow::label);
    if (row == labelRows.end() || row->label != key) {
        return std::nullopt;
    }
    return row->encoding;
}

} // namespace device
