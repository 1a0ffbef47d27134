// The worker pool lets running work finish and drops what is still queued
// when it goes: nothing queued by pages outlives the application.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/platform/async_pool.hpp"

namespace veloria::host {
namespace {

TEST(AsyncPool, QueuedTasksAreDiscardedWhenThePoolGoes) {
    auto pool = std::make_unique<AsyncPool>(1);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> running_finished = false;
    pool->submit([&started, released, &running_finished] {
        started.set_value();
        released.wait();
        running_finished = true;
    });
    started.get_future().wait();

    std::atomic<int> queued_ran = 0;
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> queued_alive = token;
    for (int i = 0; i < 3; ++i) {
        pool->submit([&queued_ran, token] { ++queued_ran; });
    }
    token.reset();

    std::thread ending([&pool] { pool.reset(); });
    // The queued tasks are let go before the pool waits for the running one
    // (a hang guard only: the loop ends as soon as they are).
    for (int i = 0; i < 10'000 && !queued_alive.expired(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(queued_alive.expired());
    release.set_value();
    ending.join();
    EXPECT_TRUE(running_finished) << "running work ends normally";
    EXPECT_EQ(queued_ran, 0) << "queued work never starts";
}

}  // namespace
}  // namespace veloria::host
