// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "client_probes.h"
#include "device/http_client.h"
#include "loopback_client.h"

#include <QString>
#include <chrono>
#include <cstdint>

// Counts the HTTP client handles a window creates: one per request it sends.
using HandleCounter = CountingObserver;

// A client with short time-outs that reports to the counter.
inline device::HttpClient countingClient(HandleCounter& counter) {
    using std::chrono::milliseconds;
    return device::HttpClient(
        device::HttpLimits{milliseconds(2000), milliseconds(4000), std::size_t{1024} * 1024}, &counter);
}

// The closed port as the text typed into the port field; empty when no socket could be had.
inline QString portText(const support::ClosedPort& closed) {
    return closed.port() == 0 ? QString() : QString::number(closed.port());
}
