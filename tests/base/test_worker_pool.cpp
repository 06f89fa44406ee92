#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/worker_pool.h"

namespace zedo::base {
namespace {

TEST(WorkerPool, TasksGiveTheirResultsAndErrors)
{
    std::vector<PoolTask<int>> tasks;
    for (int i = 0; i < 50; ++i) {
        tasks.push_back(submit_task([i] { return i * i; }));
    }
    PoolTask<std::string> failing = submit_task([]() -> std::string { throw std::runtime_error("broken"); });
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(tasks[i].get(), i * i);
    }
    try {
        failing.get();
        FAIL() << "the task's error was not raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "broken");
    }
}

// Tasks that wait for tasks of their own never stall, even when there are many more of them than threads:
// a waited task that nobody started runs in its waiter.
TEST(WorkerPool, NestedWaitsFinish)
{
    const std::size_t outer = worker_pool_width() * 4;
    std::vector<PoolTask<long>> tasks;
    for (std::size_t i = 0; i < outer; ++i) {
        tasks.push_back(submit_task([i] {
            std::vector<PoolTask<long>> inner;
            for (long j = 0; j < 8; ++j) {
                inner.push_back(submit_task([i, j] { return static_cast<long>(i) * 10 + j; }));
            }
            long sum = 0;
            for (auto& task : inner) {
                sum += task.get();
            }
            return sum;
        }));
    }
    for (std::size_t i = 0; i < outer; ++i) {
        EXPECT_EQ(tasks[i].get(), static_cast<long>(i) * 80 + 28);
    }
}

TEST(WorkerPool, RunOnWorkersSharesOutTheWorkAndRaisesAnError)
{
    std::atomic<int> next{0};
    std::vector<int> done(1000, 0);
    run_on_workers(4, [&] {
        for (int index = next++; index < 1000; index = next++) {
            done[index] += 1;
        }
    });
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 1000);

    std::atomic<int> calls{0};
    EXPECT_THROW(run_on_workers(4,
                                [&] {
                                    if (calls++ == 0) {
                                        throw std::invalid_argument("first call fails");
                                    }
                                }),
                 std::invalid_argument);
    EXPECT_GE(calls.load(), 1);
}

// A handle dropped without `get` waits for its task, so the task never outlives what it refers to.
TEST(WorkerPool, ADroppedTaskIsWaitedFor)
{
    std::atomic<int> finished{0};
    {
        PoolTask<int> task = submit_task([&finished] {
            finished = 1;
            return 1;
        });
    }
    EXPECT_EQ(finished.load(), 1);
}

} // namespace
} // namespace zedo::base
