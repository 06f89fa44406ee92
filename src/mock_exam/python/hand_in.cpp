/*
 * Takes a hand-in from the request through the dialogs to a reserved attempt, scores it on a
 * worker thread and brings the outcome back by polling. The worker and the polling side meet in
 * the event queue, which a mutex guards, while the busy flag, state and result have no lock and
 * belong to the thread that requests and polls. Each hand-in gets a new generation number, by
 * which leftover events and polls of an earlier one are recognised and ignored. An attempt must be
 * claimed before its worker starts, and the claim is given back when scoring fails.
 */
#include "mock_exam/python/hand_in.h"

#include <cmath>
#include <exception>

#include "mock_exam/attempt_store.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"

namespace zedo::mock_exam {

namespace {

// An attempt in one of these states is never scored again; its stored result is shown instead.
bool terminal(const std::string& status)
{
    return status == "submitted" || status == "auto_submitted";
}

Value ids_value(const std::vector<std::string>& ids)
{
    Value list = Value::list();
    for (const std::string& id : ids)
        list.append(id);
    return list;
}

/// Clears the requesting flag however a request ends.
struct RequestScope {
    bool& flag;
    explicit RequestScope(bool& requesting) : flag(requesting) { flag = true; }
    ~RequestScope() { flag = false; }
};

} // namespace

double python_attempt_deadline(const Value& attempt)
{
    // An attempt that is no map is turned into NaN, so one test covers missing, unreadable and
    // non-positive deadlines.
    const double deadline = attempt.is_map() ? member_number(attempt.get("deadline_at")) : std::nan("");
    return std::isnan(deadline) || deadline <= 0 ? 0 : deadline;
}

// The repository, view and scheduler are held by reference and must outlive the coordinator, whose
// destructor may still wait for a worker that uses the repository.
AsyncPythonSubmissionCoordinator::AsyncPythonSubmissionCoordinator(const ExamRepository& repository,
                                                                   SubmissionFinalizer finalizer, SubmissionView& view,
                                                                   HandInScheduler& scheduler, StateCallback on_state,
                                                                   int poll_ms, std::function<double()> now)
    : m_repository(repository), m_finalizer(std::move(finalizer)), m_view(view), m_scheduler(scheduler),
      m_on_state(std::move(on_state)), m_poll_ms(std::max(1, poll_ms)),
      m_now(now ? std::move(now) : std::function<double()>(wall_clock_seconds))
{
}

// The flag is cleared first so that polls still scheduled do nothing. The join must come before
// the members go, because the worker uses the finalizer and the queue, and destroying a joinable
// std::thread ends the program.
AsyncPythonSubmissionCoordinator::~AsyncPythonSubmissionCoordinator()
{
    *m_alive = false;
    if (m_worker.joinable())
        m_worker.join();
    // A hand-in whose scoring failed after its window went away gives its reservation back, as the poll would
    // have; otherwise the exam could not be handed in again until the reservation goes stale.
    if (!m_busy)
        return;
    // Being still busy means no poll has consumed the end of this hand-in. After the join the
    // queue is complete, and a "success" event needs no release because the finalizer has returned
    // normally.
    std::lock_guard lock(m_queue_mutex);
    for (const Event& event : m_queue) {
        if (event.generation == m_generation.load() && event.kind == "error") {
            release_quietly(m_claimed_attempt);
            return;
        }
    }
}

void AsyncPythonSubmissionCoordinator::release_quietly(const std::string& attempt_id) const
{
    // Also called from the destructor, where an escaping exception would end the program.
    try {
        m_repository.release_submission(attempt_id);
    } catch (const std::exception&) {
        // the claim stays; a continued exam releases a stale one
    }
}

bool AsyncPythonSubmissionCoordinator::expired(const Value& attempt) const
{
    const double deadline = python_attempt_deadline(attempt);
    // The deadline itself already counts as expired, and an attempt without a deadline never
    // expires.
    return deadline > 0 && m_now() >= deadline;
}

// Keeps a throwing callback from breaking the sequence around it: if `show_scoring` fails after
// the claim, the worker must still start. Only when the error report throws as well does the
// program end.
void AsyncPythonSubmissionCoordinator::guarded(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        try {
            m_scheduler.report_callback_error(error.what());
        } catch (...) {
            std::terminate();
        }
    }
}

void AsyncPythonSubmissionCoordinator::tell(const std::string& state)
{
    if (m_on_state)
        guarded([&] { m_on_state(state); });
}

std::string AsyncPythonSubmissionCoordinator::request_submit(const std::string& attempt_id, bool automatic)
{
    // Busy is tested first, so a request during scoring gets "scoring". The second test catches a
    // request that arrives while an earlier one still has a dialog open, and answers with that
    // dialog's state, such as "final_confirm".
    if (m_busy)
        return "scoring";
    if (m_requesting)
        return m_state;
    RequestScope scope(m_requesting);
    try {
        return run_request(attempt_id, automatic);
    } catch (const std::exception& error) {
        // The requesting flag is still set here, so a retry called from inside `show_error` would
        // only return the current state. It takes effect once this request has returned.
        return fail(error.what(), attempt_id, automatic);
    }
}

std::string AsyncPythonSubmissionCoordinator::run_request(const std::string& attempt_id, bool automatic)
{
    std::optional<Value> loaded = m_repository.load_attempt(attempt_id);
    if (!loaded)
        return fail("考试存档不存在。", attempt_id, automatic);
    Value attempt = *loaded;
    const std::string status = mock_exam::member_text(attempt, "status");
    if (terminal(status))
        return show_stored(attempt, automatic);
    // The attempt is already reserved, so no worker or poll is started for it here.
    if (status == "submitting") {
        m_state = "scoring";
        return m_state;
    }
    // This is worked out again after every dialog because time runs on while one is open. With a
    // deadline at 1000, a refusal at 999 stops the hand-in, but a refusal at 1001 is overruled and
    // the attempt is stored as "auto_submitted".
    bool is_automatic = automatic || expired(attempt);
    // A list left from an earlier request is dropped, so that a later one holds just the folders
    // found missing now.
    attempt.as_map().erase(Value("_confirmed_missing_exam_ids"));
    // The folder checks raise for an admission number that is no safe folder name: before anything is claimed.
    const std::vector<std::string> missing = m_view.missing_exam_ids(attempt).value_or(std::vector<std::string>{});
    if (!is_automatic) {
        const Value answers = m_repository.load_answers(attempt_id);
        std::int64_t unanswered = 0;
        const Value* questions = records::map_or_empty(attempt.get("paper")).get("questions");
        if (questions && questions->is_sequence()) {
            for (const Value& question : questions->items()) {
                if (mock_exam::member_text(question, "section_code") == "choice" &&
                    records::text_or_empty(answers, mock_exam::member_text(question, "exam_id")).empty())
                    ++unanswered;
            }
        }
        const std::string warning =
            unanswered > 0 ? "有" + std::to_string(unanswered) + "道选择题未作答，确认交卷？" : std::string();
        const bool files_missing = m_view.has_missing_files(attempt).value_or(false);
        // The deadline may have passed during the checks above, and then no dialog is opened at
        // all.
        is_automatic = expired(attempt);
        if (!is_automatic && (!warning.empty() || files_missing)) {
            m_state = "missing_files";
            const bool agreed = m_view.show_missing_files(warning, attempt);
            is_automatic = expired(attempt);
            if (!agreed && !is_automatic) {
                m_state = "idle";
                return m_state;
            }
            if (!missing.empty())
                attempt.as_map().set("_confirmed_missing_exam_ids", ids_value(missing));
        }
        if (!is_automatic) {
            m_state = "final_confirm";
            const bool agreed = m_view.show_final_confirm(attempt, false);
            is_automatic = expired(attempt);
            if (!agreed && !is_automatic) {
                m_state = "idle";
                return m_state;
            }
        }
    }
    // Covers the automatic hand-in that skipped the dialogs, where nobody could confirm the
    // missing files.
    if (is_automatic && !missing.empty())
        attempt.as_map().set("_confirmed_missing_exam_ids", ids_value(missing));

    // The claim decides between competing hand-ins. When it is refused, the attempt is loaded
    // again to see why: a finished one shows its result, one being submitted gives "scoring", and
    // anything else gives "error".
    if (!m_repository.claim_submission(attempt_id)) {
        const std::optional<Value> now = m_repository.load_attempt(attempt_id);
        if (now && terminal(mock_exam::member_text(*now, "status")))
            return show_stored(*now, is_automatic);
        m_state = now && mock_exam::member_text(*now, "status") == "submitting" ? "scoring" : "error";
        return m_state;
    }
    m_busy = true;
    m_claimed_attempt = attempt_id;
    m_state = "scoring";
    // Raised before the worker starts: a poll left from generation 3 finds 4 here and stops.
    const std::uint64_t generation = ++m_generation;
    guarded([&] { m_view.show_scoring(attempt, is_automatic); });
    // Assigning over a joinable std::thread would end the program.
    if (m_worker.joinable())
        m_worker.join(); // the previous hand-in's worker has already reported its end
    const std::string final_status = is_automatic ? "auto_submitted" : "submitted";
    try {
        // Everything is captured by value, since this function returns while the worker still
        // runs. Standard exceptions become an "error" event, because one leaving the thread
        // function would end the program.
        m_worker = std::thread([this, attempt, final_status, generation]() mutable {
            Event event{generation, "success", 0, Value(), {}};
            try {
                event.result = m_finalizer(m_repository, attempt, final_status);
            } catch (const std::exception& error) {
                event.kind = "error";
                event.error = error.what();
            }
            push(std::move(event));
        });
    } catch (const std::exception& error) {
        // Without a worker there will be no end event, so the busy flag and the claim are undone
        // here.
        m_busy = false;
        m_repository.release_submission(attempt_id);
        return fail(error.what(), attempt_id, is_automatic);
    }
    tell("scoring");
    // The scheduled job may outlive the coordinator. The weak pointer and its flag are checked
    // before `this` is used.
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.after(m_poll_ms, [this, alive, generation, is_automatic, attempt_id] {
        if (auto flag = alive.lock(); flag && *flag)
            poll(generation, is_automatic, attempt_id);
    });
    return "scoring";
}

void AsyncPythonSubmissionCoordinator::update_scoring(std::int64_t number)
{
    push(Event{m_generation.load(), "progress", number, Value(), {}});
}

void AsyncPythonSubmissionCoordinator::push(Event event)
{
    std::lock_guard lock(m_queue_mutex);
    m_queue.push_back(std::move(event));
}

void AsyncPythonSubmissionCoordinator::poll(std::uint64_t generation, bool automatic, const std::string& attempt_id)
{
    if (generation != m_generation.load() || !m_busy)
        return;
    std::deque<Event> events;
    {
        // The queue is emptied in one swap and the views are called after unlocking, so a slow
        // window does not hold up the worker.
        std::lock_guard lock(m_queue_mutex);
        events.swap(m_queue);
    }
    for (Event& event : events) {
        if (event.generation != generation)
            continue;
        if (event.kind == "progress") {
            guarded([&] { m_view.update_scoring(event.number); });
        } else if (event.kind == "success") {
            // Result, flag and state are set before the callbacks, so a callback that asks the
            // coordinator sees the finished hand-in. Returning without a new `after` ends the
            // polling.
            m_result = event.result;
            m_busy = false;
            m_state = "finish";
            tell("finish");
            guarded([&] { m_view.show_finish(m_result, automatic); });
            return;
        } else {
            // Released before the error is shown, so that the retry offered there can claim the
            // attempt again.
            release_quietly(attempt_id);
            fail(event.error, attempt_id, automatic);
            return;
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.after(m_poll_ms, [this, alive, generation, automatic, attempt_id] {
        if (auto flag = alive.lock(); flag && *flag)
            poll(generation, automatic, attempt_id);
    });
}

std::string AsyncPythonSubmissionCoordinator::show_stored(const Value& attempt, bool automatic)
{
    const Value* stored = attempt.get("result");
    // Prefers the stored result if it is a non-empty map, then the result this coordinator last
    // held, and else an empty map, so the view gets a map in each case.
    m_result = stored && stored->is_map() && !stored->as_map().empty() ? *stored
               : m_result.is_map()                                     ? m_result
                                                                       : Value::map();
    m_state = "score_result";
    tell("finish");
    guarded([&] { m_view.show_score_result(m_result, automatic); });
    return m_state;
}

std::string AsyncPythonSubmissionCoordinator::fail(const std::string& message, const std::string& attempt_id,
                                                   bool automatic)
{
    // Cleared before the error is shown, or a retry would be answered with "scoring". The retry
    // keeps the `automatic` choice and holds a plain `this`, so it must not be called after the
    // coordinator is gone.
    m_busy = false;
    m_state = "error";
    tell("error");
    guarded(
        [&] { m_view.show_error(message, [this, attempt_id, automatic] { request_submit(attempt_id, automatic); }); });
    return m_state;
}

} // namespace zedo::mock_exam
