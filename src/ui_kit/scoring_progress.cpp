/*
 * Runs a scoring worker on a detached thread and brings its reports, result or error back to the
 * thread that polls. Starting a run opens a new generation and schedules a poll; the worker pushes
 * events tagged with that generation, and each poll drains the queue in order and turns the events
 * into callbacks until a final event or a cancel ends the run. The thread shares only the queue
 * and the finish record with the controller, both guarded by a mutex and held by shared pointers,
 * so it may outlive the controller. The controller's other members have no lock, so start, cancel
 * and the polls belong on one thread.
 */
#include "ui_kit/scoring_progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/errors.h"
#include "base/numbers.h"
#include "ui_kit/score_presentation.h"

namespace zedo::ui_kit {
namespace {

base::Rational report_number(const base::Value& value)
{
    if (value.is_text()) {
        try {
            // Text can parse to infinity or NaN, which has no rational value, so finiteness is
            // checked before the conversion.
            const double parsed = base::parse_float(value.as_text());
            return std::isfinite(parsed) ? base::to_rational(parsed) : base::Rational(0);
        } catch (const base::ValueError&) {
            return 0;
        }
    }
    return value_rational(&value).value_or(base::Rational(0));
}

} // namespace

int scoring_report_percent(const base::Value& completed, const base::Value& total)
{
    const base::Rational done = report_number(completed);
    const base::Rational whole = report_number(total);
    // This test comes first because it also keeps the division below from meeting a zero total; 0
    // of 0 therefore reports 100.
    if (whole <= 0) {
        return 100;
    }
    const base::Rational ratio = done * 100 / whole;
    if (ratio >= 100) {
        return 100;
    }
    if (ratio <= 0) {
        return 0;
    }
    // The ratio is strictly between 0 and 100 here, so the result fits an int. 1 of 8 is 12.5 and
    // gives 12, 3 of 8 is 37.5 and gives 38; 199 of 200 is 99.5 and already shows 100.
    return static_cast<int>(base::round_half_even(ratio).get_si());
}

std::string scoring_error_text(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind an exception_ptr is found. A null pointer throws nothing
    // and falls through to the generic text.
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
    }
    return "评分失败";
}

void ScoringTaskController::Queue::push(Event event)
{
    const std::lock_guard lock(mutex);
    events.push_back(std::move(event));
}

std::optional<ScoringTaskController::Event> ScoringTaskController::Queue::pop()
{
    const std::lock_guard lock(mutex);
    if (events.empty()) {
        return std::nullopt;
    }
    Event event = std::move(events.front());
    events.pop_front();
    return event;
}

ScoringTaskController::ScoringTaskController(PollScheduler& scheduler, ProgressCallback progress,
                                             SuccessCallback success, ErrorCallback error)
    : m_scheduler(scheduler), m_progress(std::move(progress)), m_success(std::move(success)),
      m_error(std::move(error))
{
}

ScoringTaskController::~ScoringTaskController()
{
    cancel(); // a worker still running finishes alone; it only touches the shared queue
}

bool ScoringTaskController::start(ScoringWorker worker)
{
    if (m_active) {
        return false;
    }
    m_active = true;
    m_highest_percent = 0;
    const int generation = ++m_generation;
    auto queue = m_queue;
    auto finish = std::make_shared<Finish>();
    m_finish = finish;
    // The body captures copies and shared pointers but not `this`, so destroying the controller
    // leaves a running worker with valid data.
    auto body = [worker = std::move(worker), queue, finish, generation]() {
        {
            const std::lock_guard lock(finish->mutex);
            finish->thread = std::this_thread::get_id();
        }
        const ScoringReport report = [queue, generation](const base::Value& completed, const base::Value& total,
                                                         const std::string& text) {
            queue->push({generation, "progress", scoring_report_percent(completed, total), text, {}, nullptr});
        };
        try {
            std::any result = worker(report);
            queue->push({generation, "success", 0, {}, std::move(result), nullptr});
        } catch (...) {
            queue->push({generation, "error", 0, {}, {}, std::current_exception()});
        }
        // Reached after success and failure alike, since the catch above swallows the worker's
        // exception. The flag changes under the mutex so that a waiter cannot miss the signal.
        const std::lock_guard lock(finish->mutex);
        finish->done = true;
        finish->done_signal.notify_all();
    };
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the run ends with that error through the usual path.
        m_queue->push({generation, "error", 0, {}, {}, std::current_exception()});
    }
    schedule_poll(0);
    return true;
}

void ScoringTaskController::cancel()
{
    // The queue is not emptied here. With generation 1 cancelled (now 2) and a new run at 3, the
    // next poll discards the leftovers tagged 1.
    ++m_generation;
    m_active = false;
    cancel_pending_poll();
}

void ScoringTaskController::schedule_poll(int delay_ms)
{
    const int generation = m_generation;
    m_pending_poll = m_scheduler.schedule(delay_ms, [this, generation]() { poll(generation); });
}

void ScoringTaskController::cancel_pending_poll()
{
    if (!m_pending_poll) {
        return;
    }
    try {
        m_scheduler.cancel(*m_pending_poll);
    } catch (...) {
        // A timer that cannot be cancelled any more finds the generation changed and does nothing.
    }
    m_pending_poll.reset();
}

void ScoringTaskController::poll(int generation)
{
    // This timer has fired, so its handle is dropped before a callback can call cancel and try to
    // cancel it.
    m_pending_poll.reset();
    if (!m_active || generation != m_generation) {
        return;
    }
    while (auto event = m_queue->pop()) {
        if (event->generation != generation) {
            continue;
        }
        if (handle(*event)) {
            return;
        }
        // The callback may also have cancelled and started again; that start scheduled its own
        // poll, and going on here would create a second polling chain.
        if (!m_active || generation != m_generation) {
            return; // a progress callback cancelled the run
        }
    }
    if (m_active && generation == m_generation) {
        schedule_poll(POLL_INTERVAL_MS);
    }
}

bool ScoringTaskController::handle(Event& event)
{
    if (event.kind == "progress") {
        // Reports of 40 and then 30 both show 40, but the second still delivers its new text.
        m_highest_percent = std::max(m_highest_percent, event.percent);
        if (m_progress) {
            m_progress(m_highest_percent, event.text);
        }
        return false;
    }
    // Cleared before the callbacks so that a success or error callback can start the next run. The
    // true returned at the end makes poll leave without rescheduling.
    m_active = false;
    wait_for_worker(JOIN_TIMEOUT_MS);
    if (event.kind == "success") {
        if (m_success) {
            m_success(event.result);
        }
    } else if (m_error) {
        m_error(event.error);
    }
    return true;
}

void ScoringTaskController::wait_for_worker(int timeout_ms)
{
    // Taking the record out of the member means a run is waited for once, and the local pointer
    // keeps the mutex alive until the lock is released.
    const auto finish = std::exchange(m_finish, nullptr);
    if (!finish) {
        return;
    }
    std::unique_lock lock(finish->mutex);
    if (finish->thread == std::this_thread::get_id()) {
        return; // a poll on the worker's own thread cannot wait for it
    }
    // The result is queued just before the thread ends, so this wait is normally short; a worker that has not
    // ended within the budget runs on alone.
    finish->done_signal.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&finish]() { return finish->done; });
}

} // namespace zedo::ui_kit
