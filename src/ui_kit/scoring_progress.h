#pragma once

#include <any>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/value.h"

namespace zedo::ui_kit {

/// The timers that drive a controller's polling. The user-interface side implements it with the window's timers;
/// tests drive it by hand.
class PollScheduler {
public:
    virtual ~PollScheduler() = default;
    /// Runs the call once after the delay on the user-interface thread; returns a handle for cancel.
    virtual int schedule(int delay_ms, std::function<void()> call) = 0;
    /// Cancels a pending call; an unknown or finished handle is ignored. May throw; callers ignore that.
    virtual void cancel(int handle) = 0;
};

/// The percentage of a report: 100 × completed ÷ total rounded half to even and clamped to 0..100; a total of
/// 0 or less gives 100, and values that are not numbers (or numeric texts) count as 0.
int scoring_report_percent(const base::Value& completed, const base::Value& total);

/// The text of a worker's error: what() of a standard exception, else a generic text.
std::string scoring_error_text(const std::exception_ptr& error);

/// The report function handed to a worker: (completed, total, text); callable from the worker thread.
using ScoringReport = std::function<void(const base::Value&, const base::Value&, const std::string&)>;
/// A worker: runs on its own thread, reports progress, returns the result or throws. It never touches widgets.
using ScoringWorker = std::function<std::any(const ScoringReport&)>;

/// Runs one scoring worker at a time on a thread of its own and hands its progress, result or error to the
/// user-interface thread by polling a queue every 20 ms. The shown percentage never decreases within a run; every
/// start or cancel opens a new generation, so events of older runs are dropped.
class ScoringTaskController {
public:
    using ProgressCallback = std::function<void(int percent, const std::string& text)>;
    using SuccessCallback = std::function<void(const std::any& result)>;
    using ErrorCallback = std::function<void(const std::exception_ptr& error)>;

    ScoringTaskController(PollScheduler& scheduler, ProgressCallback progress, SuccessCallback success,
                          ErrorCallback error);
    /// Cancels the run; a worker still running is left to finish on its own and its events are dropped.
    ~ScoringTaskController();
    ScoringTaskController(const ScoringTaskController&) = delete;
    ScoringTaskController& operator=(const ScoringTaskController&) = delete;

    /// True from start until a success, an error or cancel.
    bool active() const { return m_active; }
    /// The generation of the current (or last) run.
    int generation() const { return m_generation; }
    /// Starts the worker unless a run is active (then false and nothing happens); the first poll runs at once.
    bool start(ScoringWorker worker);
    /// Ends the run for the user interface: later events of it are ignored and no callback follows.
    void cancel();

    /// The poll interval in milliseconds.
    static constexpr int POLL_INTERVAL_MS = 20;
    /// How long a poll waits for a finished worker's thread to end.
    static constexpr int JOIN_TIMEOUT_MS = 1000;

private:
    struct Event {
        int generation = 0;
        std::string kind; // "progress", "success" or "error"
        int percent = 0;
        std::string text;
        std::any result;
        std::exception_ptr error;
    };
    struct Queue {
        std::mutex mutex;
        std::deque<Event> events;
        void push(Event event);
        std::optional<Event> pop();
    };
    // The end of a worker's thread, which runs detached (a daemon): waiting for it is bounded by a timeout.
    struct Finish {
        std::mutex mutex;
        std::condition_variable done_signal;
        bool done = false;
        std::thread::id thread;
    };

    void poll(int generation);
    void schedule_poll(int delay_ms);
    void cancel_pending_poll();
    void wait_for_worker(int timeout_ms);
    bool handle(Event& event);

    PollScheduler& m_scheduler;
    ProgressCallback m_progress;
    SuccessCallback m_success;
    ErrorCallback m_error;
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    bool m_active = false;
    std::optional<int> m_pending_poll;
    int m_generation = 0;
    int m_highest_percent = 0;
    std::shared_ptr<Finish> m_finish;
};

} // namespace zedo::ui_kit
