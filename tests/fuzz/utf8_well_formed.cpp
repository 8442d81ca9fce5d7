// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "utf8_well_formed.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fuzz {
namespace {

struct ByteRange {
    std::uint8_t low;
    std::uint8_t high;
};

// One row of the grammar: a lead byte range, the range of the byte after it, and how many plain
// continuation bytes (0x80 … 0xBF) follow that one.
struct Sequence {
    ByteRange lead;
    ByteRange second;
    std::size_t tail;
};

constexpr ByteRange anyTail{0x80, 0xBF};

constexpr std::array<Sequence, 8> sequences{{
    {{0xC2, 0xDF}, anyTail, 0},
    {{0xE0, 0xE0}, {0xA0, 0xBF}, 1},
    {{0xE1, 0xEC}, anyTail, 1},
    {{0xED, 0xED}, {0x80, 0x9F}, 1},
    {{0xEE, 0xEF}, anyTail, 1},
    {{0xF0, 0xF0}, {0x90, 0xBF}, 2},
    {{0xF1, 0xF3}, anyTail, 2},
    {{0xF4, 0xF4}, {0x80, 0x8F}, 2},
}};

bool within(std::uint8_t byte, ByteRange range) {
    return byte >= range.low && byte <= range.high;
}

} // namespace

bool isWellFormedUtf8(std::string_view bytes) {
    const auto at = [bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (at(i) < 0x80) {
            ++i;
            continue;
        }
        const Sequence* match = nullptr;
        for (const auto& sequence : sequences) {
            if (within(at(i), sequence.lead)) {
                match = &sequence;
            }
        }
        if (match == nullptr || bytes.size() - i < 2 + match->tail || !within(at(i + 1), match->second)) {
            return false;
        }
        for (std::size_t k = 0; k < match->tail; ++k) {
            if (!within(at(i + 2 + k), anyTail)) {
                return false;
            }
        }
        i += 2 + match->tail;
    }
    return true;
}

} // namespace fuzz
