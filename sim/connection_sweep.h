// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

namespace sim {

// Shuts down, both ways, every connection this process holds that was accepted on 127.0.0.1:port
// (its listening socket aside), so that whichever thread waits to read from or write to one wakes at
// once and finds it ended. httplib gives no handle on the connections it accepts, so they are found
// among the process's descriptors.
void shutDownConnections(std::uint16_t port);

} // namespace sim
