#pragma once

// A process-wide pool of worker threads for short parallel computations (scoring a workbook, summarising
// values). Starting a thread and letting it go costs about as much as a small task, and a thread's allocator
// state is made and freed with it; the pool's threads live for the whole run.
//
// A task waited for that no worker has started yet is run by the waiting thread itself, so a task may wait for
// tasks it submitted without any risk of every worker waiting on a queued task.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zedo::base {

namespace worker_pool_detail {

/// One submitted call: queued, running or done, with the error it raised.
class Job {
public:
    explicit Job(std::function<void()> body) : m_body(std::move(body)) {}
    /// Runs the body unless some thread already took it; true when this call ran it.
    bool run_if_queued();
    /// Until the body ended (running it here when nobody took it yet); then raises the body's error.
    void wait();

private:
    struct State;
    std::function<void()> m_body;
    std::shared_ptr<State> m_state = make_state();
    static std::shared_ptr<State> make_state();
};

/// Queues a job for the pool's threads.
void submit(const std::shared_ptr<Job>& job);

} // namespace worker_pool_detail

/// The number of threads that run tasks at once: the pool's threads and the caller (at least 1).
std::size_t worker_pool_width();

/// The result of a submitted task; `get` waits for it (running it in the caller when it has not started) and
/// raises the task's error. A handle dropped without `get` still waits for its task, so that nothing the task
/// refers to goes away under it.
template <class T> class PoolTask {
public:
    PoolTask() = default;
    PoolTask(PoolTask&&) noexcept = default;
    PoolTask& operator=(PoolTask&& other) noexcept
    {
        if (this != &other) {
            finish();
            m_job = std::move(other.m_job);
            m_result = std::move(other.m_result);
        }
        return *this;
    }
    PoolTask(const PoolTask&) = delete;
    PoolTask& operator=(const PoolTask&) = delete;
    ~PoolTask() { finish(); }

    T get()
    {
        auto job = std::move(m_job);
        job->wait();
        return std::move(**m_result);
    }

    template <class F> friend PoolTask<std::invoke_result_t<F>> submit_task(F&& body);

private:
    void finish() noexcept
    {
        if (m_job) {
            try {
                m_job->wait();
            } catch (...) {
            }
            m_job.reset();
        }
    }

    std::shared_ptr<worker_pool_detail::Job> m_job;
    std::shared_ptr<std::optional<T>> m_result;
};

/// Runs `body` on a pool thread (or in the caller of `get`, whichever comes first).
template <class F> PoolTask<std::invoke_result_t<F>> submit_task(F&& body)
{
    using T = std::invoke_result_t<F>;
    PoolTask<T> task;
    task.m_result = std::make_shared<std::optional<T>>();
    task.m_job = std::make_shared<worker_pool_detail::Job>(
        [result = task.m_result, body = std::forward<F>(body)]() mutable { result->emplace(body()); });
    worker_pool_detail::submit(task.m_job);
    return task;
}

/// Calls `body` on up to `width` threads at once (the caller is one of them) and returns when every call
/// ended; raises the error of one call that raised. `body` shares out the work itself (e.g. an atomic index).
void run_on_workers(std::size_t width, const std::function<void()>& body);

} // namespace zedo::base
