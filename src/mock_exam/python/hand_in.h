#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "base/value.h"
#include "mock_exam/submission.h"

// The hand-in of a Python exam. Scoring runs the candidate's programs and may take long, so the finalizer runs
// on a worker thread while the windows stay alive; the thread reports through a queue that the user-interface
// thread polls. The review and confirmation dialogs give way to the exam deadline: once it has passed, a
// declined or closed dialog no longer stops the hand-in.
namespace zedo::mock_exam {

using base::Value;

/// The timer service the coordinator polls with; it lives on the user-interface thread.
class HandInScheduler {
public:
    virtual ~HandInScheduler() = default;
    /// Runs `job` once after `ms` milliseconds on the user-interface thread.
    virtual void after(int ms, std::function<void()> job) = 0;
    /// Reports an error raised by a view or state callback; the coordinator goes on.
    virtual void report_callback_error(const std::string& message) = 0;
};

/// The deadline of an attempt: its `deadline_at` when a number above 0, else none (0).
double python_attempt_deadline(const Value& attempt);

class AsyncPythonSubmissionCoordinator {
public:
    using StateCallback = std::function<void(const std::string& state)>;

    /// `now` gives wall-clock seconds (default: the wall clock); `poll_ms` is at least 1.
    AsyncPythonSubmissionCoordinator(const ExamRepository& repository, SubmissionFinalizer finalizer,
                                     SubmissionView& view, HandInScheduler& scheduler, StateCallback on_state = {},
                                     int poll_ms = 50, std::function<double()> now = {});
    /// Waits for a running worker: its finalizer stores the result even when no window is left.
    ~AsyncPythonSubmissionCoordinator();
    AsyncPythonSubmissionCoordinator(const AsyncPythonSubmissionCoordinator&) = delete;
    AsyncPythonSubmissionCoordinator& operator=(const AsyncPythonSubmissionCoordinator&) = delete;

    /// One hand-in request: "scoring" while the worker runs, else "idle", "score_result" or "error" (or the
    /// current state when another request's dialogs are still open).
    std::string request_submit(const std::string& attempt_id, bool automatic = false);
    /// The finalizer's progress callback; safe on the worker, never touches a window.
    void update_scoring(std::int64_t number);

    const std::string& state() const { return m_state; }
    const Value& result() const { return m_result; }
    bool busy() const { return m_busy; }
    std::uint64_t generation() const { return m_generation.load(); }

private:
    struct Event {
        std::uint64_t generation;
        std::string kind; ///< "progress", "success" or "error"
        std::int64_t number = 0;
        Value result;
        std::string error;
    };

    std::string run_request(const std::string& attempt_id, bool automatic);
    std::string show_stored(const Value& attempt, bool automatic);
    std::string fail(const std::string& message, const std::string& attempt_id, bool automatic);
    bool expired(const Value& attempt) const;
    /// Gives the attempt's hand-in reservation back; a failure leaves it to go stale.
    void release_quietly(const std::string& attempt_id) const;
    void poll(std::uint64_t generation, bool automatic, const std::string& attempt_id);
    void push(Event event);
    void guarded(const std::function<void()>& call);
    void tell(const std::string& state);

    const ExamRepository& m_repository;
    SubmissionFinalizer m_finalizer;
    SubmissionView& m_view;
    HandInScheduler& m_scheduler;
    StateCallback m_on_state;
    int m_poll_ms;
    std::function<double()> m_now;
    std::string m_state = "idle";
    Value m_result;
    bool m_busy = false;
    std::string m_claimed_attempt; ///< the attempt whose hand-in the worker runs while busy
    bool m_requesting = false;
    std::atomic<std::uint64_t> m_generation{0};
    std::mutex m_queue_mutex;
    std::deque<Event> m_queue;
    std::thread m_worker;
    /// Tells a poll scheduled before the coordinator went away to do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zedo::mock_exam
