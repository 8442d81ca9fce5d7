// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>
#include <httplib.h>
#include <list>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace sim {

// httplib's TaskQueue with the enqueue this httplib declares: one that returns nothing up to 0.13,
// and from then on one that says whether it took the job.
template <typename Result> class TaskQueueFor : public httplib::TaskQueue {
public:
    Result enqueue(std::function<void()> job) final {
        take(std::move(job));
        if constexpr (!std::is_void_v<Result>) {
            return true;
        }
    }

protected:
    // Runs the job, every one of them.
    virtual void take(std::function<void()>&& job) = 0;
};

using HttplibTaskQueue = TaskQueueFor<decltype(std::declval<httplib::TaskQueue&>().enqueue({}))>;

// httplib's task queue with a thread for every connection instead of a fixed pool, so that no number
// of silent or slow clients keeps another's request waiting for a worker. The threads are bounded by
// the descriptors their connections hold; the ended ones are joined as new ones start.
class ConnectionThreads final : public HttplibTaskQueue {
public:
    ConnectionThreads() = default;
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Waits for every connection's thread to end.
    void shutdown() override;

private:
    struct Worker {
        std::thread thread;
        bool ended = false;
    };
    using Workers = std::list<Worker>; // a list, so that a running thread's entry never moves

    void take(std::function<void()>&& job) override;
    void joinEnded();

    std::mutex mutex_;
    Workers workers_;
};

} // namespace sim
