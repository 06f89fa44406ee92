#include "base/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace zedo::base {

namespace worker_pool_detail {

struct Job::State {
    std::mutex lock;
    std::condition_variable ended;
    bool taken = false;
    bool done = false;
    std::exception_ptr error;
};

std::shared_ptr<Job::State> Job::make_state()
{
    return std::make_shared<State>();
}

bool Job::run_if_queued()
{
    {
        const std::lock_guard guard(m_state->lock);
        if (m_state->taken) {
            return false;
        }
        m_state->taken = true;
    }
    std::exception_ptr error;
    try {
        m_body();
    } catch (...) {
        error = std::current_exception();
    }
    // The body and what it holds go before the waiter hears that the job ended.
    m_body = nullptr;
    {
        const std::lock_guard guard(m_state->lock);
        m_state->error = error;
        m_state->done = true;
    }
    m_state->ended.notify_all();
    return true;
}

void Job::wait()
{
    if (!run_if_queued()) {
        std::unique_lock guard(m_state->lock);
        m_state->ended.wait(guard, [this] { return m_state->done; });
    }
    if (m_state->error) {
        std::rethrow_exception(m_state->error);
    }
}

namespace {

// The processors this process may run on: a process limited to a few of them (taskset, a container's CPU
// set) gains nothing from more threads than that, which would only take turns on them.
unsigned usable_cores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1U, std::thread::hardware_concurrency());
}

// The pool's threads take queued jobs one at a time; they are stopped and joined when the program ends (on
// Windows they end with the process, see pool()).
class Pool {
public:
    Pool()
    {
        const unsigned cores = usable_cores();
        const std::size_t threads = std::min<std::size_t>(cores, MAX_THREADS + 1) - 1;
        for (std::size_t i = 0; i < threads; ++i) {
            m_threads.emplace_back([this](const std::stop_token& stop) { work(stop); });
        }
    }
    ~Pool()
    {
        for (auto& thread : m_threads) {
            thread.request_stop();
        }
        m_wake.notify_all();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    std::size_t width() const { return m_threads.size() + 1; }

    void push(const std::shared_ptr<Job>& job)
    {
        {
            const std::lock_guard guard(m_lock);
            m_queue.push_back(job);
        }
        m_wake.notify_one();
    }

private:
    static constexpr std::size_t MAX_THREADS = 8;

    void work(const std::stop_token& stop)
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, stop, [this] { return !m_queue.empty(); });
                if (m_queue.empty()) {
                    return; // stopped
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job->run_if_queued();
        }
    }

    std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    // Last, so that the threads are joined before the queue and its lock go.
    std::vector<std::jthread> m_threads;
};

Pool& pool()
{
#ifdef _WIN32
    // A Windows process ends its other threads before a DLL's statics are destroyed, so joining them then would
    // wait on threads that are gone, with the queue's lock perhaps still held by one of them. The pool is kept
    // for the whole process instead; its threads end with it.
    static Pool& instance = *new Pool;
#else
    static Pool instance;
#endif
    return instance;
}

} // namespace

void submit(const std::shared_ptr<Job>& job)
{
    pool().push(job);
}

} // namespace worker_pool_detail

std::size_t worker_pool_width()
{
    return worker_pool_detail::pool().width();
}

void run_on_workers(std::size_t width, const std::function<void()>& body)
{
    const std::size_t threads = std::min(width, worker_pool_width());
    const std::size_t helpers = threads > 0 ? threads - 1 : 0;
    std::vector<std::shared_ptr<worker_pool_detail::Job>> jobs;
    jobs.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        jobs.push_back(std::make_shared<worker_pool_detail::Job>(body));
        worker_pool_detail::submit(jobs.back());
    }
    std::exception_ptr error;
    try {
        body();
    } catch (...) {
        error = std::current_exception();
    }
    for (const auto& job : jobs) {
        try {
            job->wait();
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace zedo::base
