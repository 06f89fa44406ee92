#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// Every hand-in of an Office mock-exam attempt, manual or at the end of the exam time, goes through one state
// machine: load the attempt, let the candidate review missing answer files and confirm, claim the attempt in
// the store so no second hand-in runs, score it with a finalizer and hand the result to a view. A failure
// releases the claim, so the attempt can be handed in again.
namespace zedo::mock_exam {

using base::Value;

class ExamRepository;

/// What the coordinator drives. The operations returning std::optional are optional: a view that does not
/// provide one returns nothing and the coordinator skips it.
class SubmissionView {
public:
    virtual ~SubmissionView() = default;

    /// Exam ids of operation questions with missing answer files.
    virtual std::optional<std::vector<std::string>> missing_exam_ids(const Value&) { return std::nullopt; }
    virtual std::optional<bool> has_missing_files(const Value&) { return std::nullopt; }
    /// True to go on.
    virtual bool show_missing_files(const std::string& warning, const Value& attempt) = 0;
    /// True to hand in.
    virtual bool show_final_confirm(const Value& attempt, bool automatic) = 0;
    virtual void show_scoring(const Value& attempt, bool automatic) = 0;
    /// Whether the view follows the scorer's progress through `update_scoring`.
    virtual bool follows_scoring() const { return false; }
    virtual void update_scoring(std::int64_t) {}
    virtual void show_finish(const Value& result, bool automatic) = 0;
    /// False when the view does not show stored results.
    virtual bool show_score_result(const Value&, bool) { return false; }
    /// `retry` repeats the request on the same coordinator: a view calls it while the error is shown, before
    /// the coordinator can go away.
    virtual void show_error(const std::string& message, std::function<void()> retry) = 0;
};

/// Scores one claimed attempt and stores its result with the final status; raises on failure.
using SubmissionFinalizer =
    std::function<Value(const ExamRepository& repository, Value& attempt, const std::string& final_status)>;

class SubmissionCoordinator {
public:
    SubmissionCoordinator(const ExamRepository& repository, SubmissionFinalizer finalizer, SubmissionView& view);

    /// Runs one hand-in request and returns the state it ends in: "idle", "scoring", "finish", "score_result"
    /// or "error".
    std::string request_submit(const std::string& attempt_id, bool automatic = false);

    const std::string& state() const { return m_state; }
    /// The last result shown, null before any.
    const Value& result() const { return m_result; }
    bool busy() const { return m_busy; }

private:
    std::string show_stored(const Value& attempt, bool automatic);
    std::string fail(const std::string& message, const std::string& attempt_id, bool automatic);

    const ExamRepository& m_repository;
    SubmissionFinalizer m_finalizer;
    SubmissionView& m_view;
    std::string m_state = "idle";
    Value m_result;
    bool m_busy = false;
};

} // namespace zedo::mock_exam
