// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace sim {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts afterwards, so that
// only a SignalThread receives them. Call first in main, before any thread exists.
[[nodiscard]] sigset_t blockStopSignals();

// Waits for one of the blocked stop signals on its own thread and then calls onStop there, once, in
// ordinary thread context (not in a signal handler). The destructor ends the wait and joins.
class SignalThread {
public:
    SignalThread(const sigset_t& signals, std::function<void()> onStop);
    ~SignalThread();
    SignalThread(const SignalThread&) = delete;
    SignalThread& operator=(const SignalThread&) = delete;

private:
    sigset_t signals_;
    std::function<void()> onStop_;
    std::atomic<bool> leaving_{false};
    std::thread thread_;
};

} // namespace sim
