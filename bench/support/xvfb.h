// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "child_process.h"

#include <optional>
#include <string>

namespace bench {

// A virtual X server on a display number of its own choosing ("Xvfb -displayfd"), ended by its PID
// when the object goes.
class Xvfb {
public:
    // nullopt when it does not start or does not report its display within 10 s.
    static std::optional<Xvfb> start();

    [[nodiscard]] const std::string& display() const { return display_; } // ":N"

private:
    Xvfb(ChildProcess process, std::string display)
        : process_(std::move(process))
        , display_(std::move(display)) {}

    ChildProcess process_;
    std::string display_;
};

} // namespace bench
