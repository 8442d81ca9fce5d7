// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// One field of a request target's query, decoded, with where it stands in the target.
struct QueryField {
    std::string key;
    std::string value;
    std::string_view text;      // the field as it came, a view into the target
    std::string_view valueText; // its value as it came; empty, at the field's end, without "="
};

// The query of a request target as form fields, in order: split at "&", each field at its first "="
// (so a value may hold "="), "+" and %XX decoded. A field without "=" has an empty value.
// Read here from the raw target, not from httplib's request.params: that one keeps only what follows a
// value's last "=" (a password may hold "="), drops a field that repeats an earlier one letter for
// letter (Relay5=1&Relay5=0&Relay5=1 would end off), trims blanks and decodes %uXXXX.
// The fields' views point into target, which must outlive them.
[[nodiscard]] std::vector<QueryField> parseQuery(std::string_view target);

// The value of the first field with this key.
[[nodiscard]] std::optional<std::string> queryValue(const std::vector<QueryField>& fields,
                                                    std::string_view key);

} // namespace sim
