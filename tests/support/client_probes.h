// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/device_types.h"
#include "device/http_client.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <string_view>

// Keeps every status word a request writes, in order.
class RecordingStatus : public device::StatusSink {
public:
    void setStatusText(std::string_view text) override {
        writes << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    QStringList writes;
};

// Counts the client handles made and released, so tests can show none is left behind.
class CountingObserver : public device::HandleObserver {
public:
    void handleCreated() override { ++created; }
    void handleReleased() override { ++released; }
    int created = 0;
    int released = 0;
};

// Limits short enough that the tests of silent and stalling peers stay fast.
inline constexpr device::HttpLimits quickLimits{
    std::chrono::milliseconds(1000), std::chrono::milliseconds(1000), device::HttpLimits{}.maxBodyBytes};
