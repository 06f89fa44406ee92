#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/value.h"
#include "services/store_recovery.h"

// The attempt store: every mock exam is one row of `mock_exam.db` with its paper, answers, marks, progress,
// operation state, metadata and result. The learning-record snapshots read the same tables, so the schema is
// an interface. Every operation opens its own connection and runs in one transaction.
namespace zedo::mock_exam {

using base::Value;

/// A hand-in reservation older than this may be released when the exam is continued.
inline constexpr double SUBMISSION_STALE_SECONDS = 3600;

/// A stored row that cannot be decoded (a corrupt JSON column or question list).
class AttemptDataError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// `mock_exam.db` in the application's per-user folder, which is created when missing.
std::filesystem::path default_database_path();

/// The owner key of a user map: its `phone`, else `email`, else `nickname`, else "local-user" (a value that
/// is no map counts as an empty one).
std::string user_key_from_user(const Value& user);

/// The device learning-event hook: (event type, payload, user reference).
using AttemptEventRecorder =
    std::function<void(const std::string& event_type, const Value& payload, const std::string& user_ref)>;
/// Asked for a learning snapshot of one attempt after the changes that matter to learning records.
using AttemptSnapshotRecorder = std::function<void(const std::filesystem::path& database, const std::string& id)>;

/// The parts of a repository; every one is optional.
struct ExamRepositoryOptions {
    std::optional<std::filesystem::path> path;   ///< default: `default_database_path()`
    std::function<double()> now;                 ///< seconds since the epoch; default: the wall clock
    /// Default: the synchronisation cache's `record_event_safely` when `KARVO_SYNC_ENABLED` is "1".
    AttemptEventRecorder event_recorder;
    AttemptSnapshotRecorder snapshot_recorder;   ///< default: the learning records' `record_mock_snapshot`
};

/// The only writer of `mock_exam.db`. Attempts are plain maps (`MockExamAttempt`); ids are texts.
class ExamRepository {
public:
    /// Creates the tables and index when missing and adds the newer attempt columns to an older table. An
    /// unusable database file is set aside first (services::ensure_usable_store).
    explicit ExamRepository(ExamRepositoryOptions options = {});

    const std::filesystem::path& path() const { return m_path; }
    /// The unusable file that this open set aside, if any.
    const std::optional<services::SetAsideStore>& set_aside() const { return m_set_aside; }

    /// The newest live attempt of the user and subject (resumed = true), else a new one after marking an
    /// overdue one "expired" (resumed = false). `duration_seconds` is cut to whole seconds.
    std::pair<Value, bool> get_or_create_active(const std::string& user_key, const std::string& subject_code,
                                                double duration_seconds, const std::vector<std::string>& question_ids,
                                                const Value& paper_snapshot = Value(),
                                                const Value& metadata = Value()) const;
    /// The newest in-progress attempt before its deadline; an overdue one is marked "expired".
    std::optional<Value> load_active(const std::string& user_key, const std::string& subject_code) const;
    std::optional<Value> load_attempt(const std::string& attempt_id) const;
    /// The newest attempt by `started_at`, in any status.
    std::optional<Value> load_latest_attempt(const std::string& user_key, const std::string& subject_code) const;

    /// Upserts the answer and touches the attempt; then reports an "answer" event and asks for a snapshot.
    void save_answer(const std::string& attempt_id, const std::string& question_id,
                     const std::string& answer_key) const;
    /// Question id to answer key.
    Value load_answers(const std::string& attempt_id) const;
    /// Marks (with the current time) or unmarks a question; the attempt row is not touched.
    void save_mark(const std::string& attempt_id, const std::string& question_id, bool marked) const;
    std::set<std::string> load_marks(const std::string& attempt_id) const;

    void save_current_index(const std::string& attempt_id, std::int64_t current_index) const;
    void save_deadline(const std::string& attempt_id, double deadline_at) const;
    void save_stage(const std::string& attempt_id, const std::string& stage, std::int64_t operation_index = 0) const;
    /// "not_started", "in_progress" or "submitted"; else base::ValueError "unsupported choice status: %s".
    void save_choice_status(const std::string& attempt_id, const std::string& choice_status) const;
    /// A status other than "in_progress", "expired" and "submitting" ends the attempt and its hand-in lock.
    void mark_status(const std::string& attempt_id, const std::string& status) const;

    /// Reserves the attempt for one hand-in: true only when it was "in_progress" or "expired" and no hand-in of
    /// it runs (the reservation's lock is held by this process until the result or the release). The lock's
    /// file is removed once the attempt ends: by its result, by a final status, or by a claim that finds it ended.
    bool claim_submission(const std::string& attempt_id) const;
    /// Gives a reservation back ("submitting" to "in_progress").
    bool release_submission(const std::string& attempt_id) const;
    /// The same, only when the row was last changed at or before `stale_before`.
    bool release_stale_submission(const std::string& attempt_id, double stale_before) const;
    /// The same, only when the process that reserved the attempt no longer runs: a running hand-in holds a
    /// lock beside the store from its claim until its result is stored or its reservation given back.
    bool release_abandoned_submission(const std::string& attempt_id) const;

    /// The following require maps and throw base::ValueError before writing anything otherwise.
    void save_operation_state(const std::string& attempt_id, const Value& state) const;
    void save_metadata(const std::string& attempt_id, const Value& metadata) const;
    void save_paper_snapshot(const std::string& attempt_id, const Value& paper) const;
    /// Stores the result with the final status "submitted" or "auto_submitted" (else base::ValueError).
    void save_result(const std::string& attempt_id, const Value& result, const std::string& final_status) const;

private:
    double now() const;
    void request_snapshot(const std::string& attempt_id) const noexcept;
    void report_answer(const std::string& subject_code, const std::string& user_key, const std::string& question_id,
                       const std::string& answer_key) const noexcept;
    // Runs one "SET ..." update of the attempt row with the updated_at rule; returns the rows changed.
    // `condition` adds " AND ..." terms to the id's match, with `condition_values` for its parameters.
    int update_row(const std::string& attempt_id, const std::string& assignments, const std::vector<Value>& values,
                   const std::string& condition = {}, const std::vector<Value>& condition_values = {}) const;
    void create_schema() const;
    // Ends the attempt's hand-in lock (its file removed) when the attempt has ended or is not in the store, and
    // says whether it did: after a claim that failed, or a release that found nothing to release.
    bool end_lock_of_ended(const std::string& attempt_id) const;

    std::filesystem::path m_path;
    std::function<double()> m_now;
    AttemptEventRecorder m_event_recorder;
    AttemptSnapshotRecorder m_snapshot_recorder;
    std::optional<services::SetAsideStore> m_set_aside;
};

} // namespace zedo::mock_exam
