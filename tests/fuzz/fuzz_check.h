// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdio>

namespace fuzz {

// Ends the run on a broken property; libFuzzer saves the input that broke it as a crash artifact.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property violated: %s\n", property);
        __builtin_trap();
    }
}

} // namespace fuzz
