// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace soak {

// What this process holds right now, as the kernel counts it.
struct ProcessUsage {
    std::size_t openFds = 0;
    std::size_t residentBytes = 0;
};

// nullopt when /proc cannot be read.
inline std::optional<ProcessUsage> currentUsage() {
    ProcessUsage usage;
    std::error_code error;
    // The listing's own descriptor is counted every time alike.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        ++usage.openFds;
    }
    if (error) {
        return std::nullopt;
    }
    std::ifstream statm("/proc/self/statm");
    std::size_t sizePages = 0;
    std::size_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return std::nullopt;
    }
    usage.residentBytes = residentPages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return usage;
}

} // namespace soak
