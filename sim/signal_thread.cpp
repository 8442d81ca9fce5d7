// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "signal_thread.h"

#include <ctime>
#include <pthread.h>

namespace sim {
namespace {

// How long one wait lasts before the thread checks whether it is being dismissed.
constexpr timespec waitSlice{0, 100'000'000};

} // namespace

sigset_t blockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

SignalThread::SignalThread(const sigset_t& signals, std::function<void()> onStop)
    : signals_(signals)
    , onStop_(std::move(onStop))
    , thread_([this] {
        while (!leaving_) {
            if (sigtimedwait(&signals_, nullptr, &waitSlice) > 0) {
                onStop_();
                return;
            }
        }
    }) {}

SignalThread::~SignalThread() {
    leaving_ = true;
    thread_.join();
}

} // namespace sim
