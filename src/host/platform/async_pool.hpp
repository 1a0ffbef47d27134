// The worker pool for asynchronous commands: one worker per logical
// processor, started by the first task.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veloria::host {

class AsyncPool {
public:
    explicit AsyncPool(std::size_t workers);
    // Lets running tasks finish and discards the queued ones unrun: the
    // application is ending and nobody waits for them.
    ~AsyncPool();
    AsyncPool(const AsyncPool&) = delete;
    AsyncPool& operator=(const AsyncPool&) = delete;

    // Thread-safe. A task that throws is a fatal error.
    void submit(std::function<void()> task);
    std::size_t size() const { return workers_.size(); }

    // One per logical processor, at least one.
    static std::size_t default_size();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace veloria::host
