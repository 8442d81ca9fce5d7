// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <optional>
#include <string_view>

namespace fuzz {

// The charset a Content-Type names, as far as the fuzzer knows it beforehand.
// windows1252: a label browsers read as windows-1252 (ISO-8859-1, latin1, US-ASCII and their kin).
enum class Announced { utf8, none, windows1252, unknown, fromInput };

// What decodeBody must give for a body under a Content-Type announcing that charset; traps otherwise.
void checkDecoding(std::string_view body, Announced announced, const std::optional<QString>& decoded);

// Any sequence of scalar values, encoded as UTF-8, decodes back to itself (less a leading BOM):
// the decoder changes nothing that is valid. The values are taken from the bytes three at a time.
void checkUtf8Acceptance(std::string_view bytes);

} // namespace fuzz
