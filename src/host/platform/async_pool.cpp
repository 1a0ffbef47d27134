/*
 * Runs submitted tasks on a fixed set of threads that share one queue, taken in order of arrival.
 * The mutex guards the queue and the stop flag, and the condition variable wakes sleeping workers
 * for either. Destruction joins the workers, so it must not happen inside a task.
 */
#include "host/platform/async_pool.hpp"

#include <exception>
#include <string>

#include "host/platform/fatal.hpp"
#include "host/platform/platform_thread.hpp"

namespace veloria::host {

AsyncPool::AsyncPool(std::size_t workers) {
    if (workers == 0) workers = 1;
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

AsyncPool::~AsyncPool() {
    std::deque<std::function<void()>> discarded;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker cannot test the flag, miss the wake-up and then sleep
        // for good.
        stopping_ = true;
        discarded.swap(tasks_);
    }
    // Out of the lock: a task's captures may do work of their own as they go.
    discarded.clear();
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

std::size_t AsyncPool::default_size() {
    const unsigned count = std::thread::hardware_concurrency();
    // The standard library returns 0 when it cannot tell the processor count.
    return count == 0 ? 1 : count;
}

void AsyncPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void AsyncPool::work() {
    set_current_thread_name("veloria-async");
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_ || tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            // Runs without the lock, so other workers can take tasks and this one may submit more.
            task();
        } catch (const std::exception& e) {
            fatal(std::string("asynchronous command failed: ") + e.what());
        } catch (...) {
            fatal("asynchronous command failed with an unknown exception");
        }
    }
}

}  // namespace veloria::host
