// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "connection_threads.h"

#include <iterator>
#include <system_error>

namespace sim {

// Runs each connection's job on its own thread, listed in workers_ under mutex_. A thread flags
// its entry as its last act, and the next take joins the flagged ones; shutdown joins the rest.
ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

void ConnectionThreads::take(std::function<void()>&& job) {
    joinEnded();
    std::unique_lock lock(mutex_);
    const auto worker = workers_.emplace(workers_.end());
    const auto serve = std::move(job);
    try {
        // Copies serve, so the catch branch still has a job to run. The lock held here keeps a
        // quick job from flagging its entry before the thread is assigned.
        worker->thread = std::thread([this, worker, serve] {
            serve();
            const std::lock_guard ended(mutex_);
            worker->ended = true;
        });
    } catch (const std::system_error&) {
        // No thread to be had: this connection is served on the accepting thread, which waits meanwhile.
        workers_.erase(worker);
        lock.unlock();
        serve();
    }
}

void ConnectionThreads::joinEnded() {
    Workers ended;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            // Taken before the splice, which moves the entry into the other list.
            const auto next = std::next(it);
            if (it->ended) {
                ended.splice(ended.end(), workers_, it);
            }
            it = next;
        }
    }
    for (Worker& worker : ended) {
        worker.thread.join();
    }
}

void ConnectionThreads::shutdown() {
    Workers all;
    {
        const std::lock_guard lock(mutex_);
        // Joining happens unlocked because ending threads need the mutex; swapping keeps their
        // iterators valid.
        all.swap(workers_);
    }
    for (Worker& worker : all) {
        worker.thread.join();
    }
}

} // namespace sim
