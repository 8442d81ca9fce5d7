// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "child_process.h"

#include <optional>
#include <string>

namespace support {

// A virtual X server on a display number of its own choosing ("Xvfb -displayfd"), ended by its PID
// when the object goes, and killed with the process that started it. Plain POSIX, so that it can be up
// before a Qt application connects to it.
class XvfbDisplay {
public:
    // logPath receives the server's output (nothing when empty). nullopt, with the reason in error, when
    // the server does not start or does not report its display within 10 s.
    [[nodiscard]] static std::optional<XvfbDisplay> start(const std::string& logPath, std::string& error);

    [[nodiscard]] const std::string& name() const { return name_; } // ":N"

private:
    XvfbDisplay(ChildProcess process, std::string name)
        : process_(std::move(process))
        , name_(std::move(name)) {}

    ChildProcess process_;
    std::string name_;
};

} // namespace support
