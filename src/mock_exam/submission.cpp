/*
 * Carries one hand-in request from the stored attempt to the screen that ends it. request_submit
 * runs the steps in a fixed order: the candidate's checks come before the claim, and the claim
 * before scoring, so a declined dialog leaves nothing to undo. Failures while loading, building
 * the warning or scoring go through fail, whose retry callback re-enters request_submit from the
 * start. m_state records the last step, and m_result keeps the last result for show_stored.
 */
#include "mock_exam/submission.h"

#include "base/errors.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/finalizers.h"

namespace zedo::mock_exam {

namespace {

// A status that is absent or not text counts as not handed in.
bool is_terminal(const Value& attempt)
{
    const Value* status = attempt.get("status");
    return status && status->is_text() && (status->as_text() == "submitted" || status->as_text() == "auto_submitted");
}

bool is_submitting(const Value& attempt)
{
    const Value* status = attempt.get("status");
    return status && status->is_text() && status->as_text() == "submitting";
}

Value ids_list(const std::vector<std::string>& ids)
{
    Value list = Value::list();
    for (const auto& id : ids)
        list.append(id);
    return list;
}

// Clears the busy flag however the finalizer ends.
struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& busy) : flag(busy) { flag = true; }
    ~BusyScope() { flag = false; }
};

} // namespace

SubmissionCoordinator::SubmissionCoordinator(const ExamRepository& repository, SubmissionFinalizer finalizer,
                                             SubmissionView& view)
    : m_repository(repository), m_finalizer(std::move(finalizer)), m_view(view)
{
}

// The stored result wins if it is a non-empty map; otherwise the result this coordinator already
// holds is used, and an empty map comes last.
std::string SubmissionCoordinator::show_stored(const Value& attempt, bool automatic)
{
    const Value* stored = attempt.get("result");
    Value result = stored && stored->is_map() && !stored->as_map().empty() ? *stored
                   : m_result.is_map()                                     ? m_result
                                                                           : Value::map();
    m_result = result;
    m_state = "score_result";
    m_view.show_score_result(result, automatic);
    return m_state;
}

std::string SubmissionCoordinator::fail(const std::string& message, const std::string& attempt_id, bool automatic)
{
    m_state = "error";
    // The id is captured by value because the caller's string may be gone when the retry runs.
    m_view.show_error(message, [this, attempt_id, automatic] { request_submit(attempt_id, automatic); });
    return "error";
}

std::string SubmissionCoordinator::request_submit(const std::string& attempt_id, bool automatic)
{
    std::optional<Value> loaded;
    try {
        loaded = m_repository.load_attempt(attempt_id);
    } catch (const std::exception& error) {
        return fail(error.what(), attempt_id, automatic);
    }
    if (!loaded)
        return fail("考试存档不存在。", attempt_id, automatic);
    Value attempt = *loaded;
    if (is_terminal(attempt))
        return show_stored(attempt, automatic);
    // m_busy catches a call made while this coordinator's finalizer runs, and the stored status
    // catches a claim made elsewhere. Neither case touches the view.
    if (m_busy || is_submitting(attempt)) {
        m_state = "scoring";
        return m_state;
    }
    // A list left in the record must not pass for a confirmation of this request.
    attempt.as_map().erase(Value("_confirmed_missing_exam_ids"));
    const std::vector<std::string> missing = m_view.missing_exam_ids(attempt).value_or(std::vector<std::string>{});
    // Nobody answers dialogs at the end of the exam time, so the missing ids count as confirmed at
    // once.
    if (automatic && !missing.empty())
        attempt.as_map().set("_confirmed_missing_exam_ids", ids_list(missing));
    if (!automatic) {
        std::string warning;
        try {
            warning = build_submission_warning(m_repository, attempt);
        } catch (const std::exception& error) {
            return fail(error.what(), attempt_id, automatic);
        }
        const bool files_missing = m_view.has_missing_files(attempt).value_or(false);
        if (!warning.empty() || files_missing) {
            m_state = "missing_files";
            if (!m_view.show_missing_files(warning, attempt)) {
                m_state = "idle";
                return m_state;
            }
            if (!missing.empty())
                attempt.as_map().set("_confirmed_missing_exam_ids", ids_list(missing));
        }
        m_state = "final_confirm";
        if (!m_view.show_final_confirm(attempt, false)) {
            m_state = "idle";
            return m_state;
        }
    }
    // The record may have changed since it was loaded, so a refused claim is settled by reading it
    // again.
    if (!m_repository.claim_submission(attempt_id)) {
        const std::optional<Value> now = m_repository.load_attempt(attempt_id);
        if (now && is_terminal(*now))
            return show_stored(*now, automatic);
        m_state = now && is_submitting(*now) ? "scoring" : "error";
        return m_state;
    }
    m_state = "scoring";
    Value result;
    try {
        // The scope ends before the catch block and before show_finish, so a retry from the error
        // screen does not find m_busy set.
        BusyScope scope(m_busy);
        m_view.show_scoring(attempt, automatic);
        result = m_finalizer(m_repository, attempt, automatic ? "auto_submitted" : "submitted");
    } catch (const std::exception& error) {
        try {
            // Releasing comes before fail, because a retry would otherwise read "submitting" and
            // stop at "scoring".
            m_repository.release_submission(attempt_id);
        } catch (const std::exception&) {
            // the claim stays; a continued exam releases a stale one
        }
        return fail(error.what(), attempt_id, automatic);
    }
    m_result = result;
    m_state = "finish";
    m_view.show_finish(result, automatic);
    return m_state;
}

} // namespace zedo::mock_exam
