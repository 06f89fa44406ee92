/*
 * Carries a mock exam attempt from its start to its stored result in an SQLite file, with a lock
 * file beside the status to show who is handing it in. The constructor readies the store before
 * other methods use it, and methods that touch the database open a connection for the call alone.
 * Most changes go through update_row, whose optional condition lets a status change happen only
 * from an expected status. A hand-in claims the attempt first, then either saves a result or
 * releases the claim. Snapshots are requested after the change is committed.
 */
#include "mock_exam/attempt_store.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>

#include "base/ids.h"
#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/attempt_rows.h"
#include "mock_exam/hand_in_lock.h"
#include "mock_exam/mock_exam_config.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "services/learning/mock_snapshots.h"
#include "services/store_recovery.h"
#include "services/sync/learning_events.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {
namespace {

using detail::ATTEMPT_COLUMNS;
using detail::open_attempt_database;

// Every ordinary change moves updated_at forward, also twice within one clock reading.
constexpr const char* kTouch = "updated_at = MAX(updated_at + 0.00001, ?)";

// Only "1" switches it on, with surrounding blanks ignored: " 1 " counts, "true" does not.
bool sync_switched_on()
{
    const auto value = platform::process_env("KARVO_SYNC_ENABLED");
    return value && base::strip(*value) == "1";
}

// The statuses of an attempt that goes on; every other status has ended it for good.
bool unfinished_status(const std::string& status)
{
    return status == "in_progress" || status == "expired" || status == "submitting";
}

// Removes, once per process and store, the hand-in lock files that ended attempts left behind: those of
// hand-ins that ended in a process that then died, and those of rows lost with a store that was set aside.
void sweep_ended_hand_in_locks(const std::filesystem::path& database)
{
    static std::mutex mutex;
    static std::set<std::filesystem::path> swept;
    {
        const std::lock_guard guard(mutex);
        // The path is noted before the query runs, so a sweep that fails below is not tried again
        // in this process. The mutex covers just this check and is not held during the database
        // work.
        if (!swept.insert(database).second)
            return;
    }
    std::set<std::string> unfinished;
    try {
        SQLite::Database db = open_attempt_database(database);
        SQLite::Statement query(
            db, "SELECT id FROM mock_exam_attempts WHERE status IN ('in_progress', 'expired', 'submitting')");
        while (query.executeStep())
            unfinished.insert(query.getColumn(0).getString());
    } catch (const std::exception&) {
        return; // without the list nothing is known to have ended
    }
    detail::sweep_hand_in_locks(database, unfinished);
}

// The statement stays on its row after a hit, so a caller with an open transaction resets or
// destroys it before the commit.
std::optional<Value> first_attempt(SQLite::Statement& query)
{
    if (!query.executeStep())
        return std::nullopt;
    return detail::decode_attempt(query);
}

// Looks at the status alone: an attempt past its deadline is still returned, and the caller has to
// compare the deadline itself.
std::optional<Value> newest_in_progress(SQLite::Database& db, const std::string& user_key,
                                        const std::string& subject_code)
{
    SQLite::Statement query(db, std::string("SELECT ") + ATTEMPT_COLUMNS +
                                    " FROM mock_exam_attempts WHERE user_key = ? AND subject_code = ? AND status = "
                                    "'in_progress' ORDER BY started_at DESC LIMIT 1");
    query.bind(1, user_key);
    query.bind(2, subject_code);
    return first_attempt(query);
}

// Works on the caller's connection, inside its transaction. Going through update_row would open a
// second connection, which would wait for the write lock the caller already holds.
void expire(SQLite::Database& db, const std::string& attempt_id, double now)
{
    SQLite::Statement update(db, std::string("UPDATE mock_exam_attempts SET status = 'expired', ") + kTouch +
                                     " WHERE id = ?");
    update.bind(1, now);
    update.bind(2, attempt_id);
    update.exec();
}

// Columns left out of the INSERT, such as choice_status and result_json, take their schema
// defaults.
std::string insert_attempt(SQLite::Database& db, const std::string& user_key, const std::string& subject_code,
                           double now, double duration_seconds, const std::vector<std::string>& question_ids,
                           const Value& paper, const Value& metadata)
{
    Value ids = Value::list();
    for (const std::string& id : question_ids)
        ids.append(id);
    const std::string id = base::uuid4();
    SQLite::Statement insert(db, "INSERT INTO mock_exam_attempts (id, user_key, subject_code, started_at, "
                                 "deadline_at, status, stage, current_index, operation_index, question_ids_json, "
                                 "paper_json, metadata_json, updated_at) VALUES (?, ?, ?, ?, ?, 'in_progress', "
                                 "'choice', 0, 0, ?, ?, ?, ?)");
    insert.bind(1, id);
    insert.bind(2, user_key);
    insert.bind(3, subject_code);
    insert.bind(4, now);
    // The duration loses its fraction, the start time does not: a start at 1000.25 with 5400.9
    // seconds gives a deadline of 6400.25.
    insert.bind(5, now + std::trunc(duration_seconds));
    insert.bind(6, detail::store_json(ids));
    // A paper or metadata that is not a map is stored as {}, because map_column would reject any
    // other JSON type on reading.
    insert.bind(7, detail::store_json(paper.is_map() ? paper : Value::map()));
    insert.bind(8, detail::store_json(metadata.is_map() ? metadata : Value::map()));
    insert.bind(9, now);
    insert.exec();
    return id;
}

void require_map(const Value& value, const char* message)
{
    if (!value.is_map())
        throw base::ValueError(message);
}

} // namespace

std::filesystem::path default_database_path()
{
    return platform::user_data_folder() / base::utf8_path(services::MOCK_EXAM_DATABASE_FILE);
}

// The first filled field wins, so a user with both an email and a nickname is known by the email.
// The key selects the stored attempts; a user who later adds a phone gets another key and no
// longer finds the earlier ones. A value that is not a map gives "local-user".
std::string user_key_from_user(const Value& user)
{
    for (const char* key : {"phone", "email", "nickname"}) {
        const Value* value = user.is_map() ? user.get(key) : nullptr;
        if (value != nullptr && base::truthy(*value))
            return config_text(*value);
    }
    return "local-user";
}

ExamRepository::ExamRepository(ExamRepositoryOptions options)
    : m_path(options.path ? *options.path : default_database_path()), m_now(std::move(options.now)),
      m_event_recorder(std::move(options.event_recorder)), m_snapshot_recorder(std::move(options.snapshot_recorder))
{
    // A recorder passed in the options wins whatever the switch says. With neither, the member
    // stays empty and report_answer returns early.
    if (!m_event_recorder && sync_switched_on()) {
        m_event_recorder = [](const std::string& type, const Value& payload, const std::string& user_ref) {
            services::sync::record_event_safely(shell::catalog_location().app_dir, type, payload, user_ref);
        };
    }
    if (!m_snapshot_recorder)
        m_snapshot_recorder = services::record_mock_snapshot;
    // The order matters: the sweep queries the attempt table, and if that fails it gives up for
    // the rest of the process, so the schema has to be in place first.
    m_set_aside = services::ensure_usable_store(m_path, detail::ensure_attempt_schema);
    create_schema();
    sweep_ended_hand_in_locks(m_path);
}

void ExamRepository::create_schema() const
{
    SQLite::Database db = open_attempt_database(m_path);
    detail::ensure_attempt_schema(db);
}

double ExamRepository::now() const
{
    return m_now ? m_now() : wall_clock_seconds();
}

void ExamRepository::request_snapshot(const std::string& attempt_id) const noexcept
{
    try {
        m_snapshot_recorder(m_path, attempt_id);
    } catch (...) {
        // Learning records are a side channel: their failure never reaches the exam.
    }
}

// The flag in the result is true for a resumed attempt and false for a new one. When resuming, the
// given duration, questions, paper and metadata are ignored in favour of the stored ones.
std::pair<Value, bool> ExamRepository::get_or_create_active(const std::string& user_key,
                                                            const std::string& subject_code,
                                                            double duration_seconds,
                                                            const std::vector<std::string>& question_ids,
                                                            const Value& paper_snapshot, const Value& metadata) const
{
    SQLite::Database db = open_attempt_database(m_path);
    // Holding the write lock from before the lookup until after the insert keeps two callers from
    // both finding no attempt and each creating one.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const double current = now();
    const std::optional<Value> live = newest_in_progress(db, user_key, subject_code);
    // An attempt whose deadline equals the clock has already run out; load_active draws the line
    // at the same point. Returning here without a commit rolls back a transaction that changed
    // nothing.
    if (live && live->get("deadline_at")->as_float() > current)
        return {*live, true};
    if (live)
        expire(db, live->get("id")->as_text(), current);
    const std::string id = insert_attempt(db, user_key, subject_code, current, duration_seconds, question_ids,
                                          paper_snapshot, metadata);
    SQLite::Statement query(db, std::string("SELECT ") + ATTEMPT_COLUMNS + " FROM mock_exam_attempts WHERE id = ?");
    query.bind(1, id);
    // Reading the row back gives the caller the same record a later load would, with the schema
    // defaults filled in.
    Value created = *first_attempt(query);
    query.reset();
    transaction.commit();
    request_snapshot(id);
    return {std::move(created), false};
}

// This load can write: an attempt at or past its deadline is set to expired and nothing is
// returned. That is why it takes the write lock even for a plain read.
std::optional<Value> ExamRepository::load_active(const std::string& user_key, const std::string& subject_code) const
{
    SQLite::Database db = open_attempt_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const double current = now();
    std::optional<Value> live = newest_in_progress(db, user_key, subject_code);
    if (live && live->get("deadline_at")->as_float() <= current) {
        expire(db, live->get("id")->as_text(), current);
        live.reset();
    }
    transaction.commit();
    return live;
}

// Returns the attempt in whatever status it has and does not expire it, even when its deadline has
// passed.
std::optional<Value> ExamRepository::load_attempt(const std::string& attempt_id) const
{
    SQLite::Database db = open_attempt_database(m_path);
    SQLite::Statement query(db, std::string("SELECT ") + ATTEMPT_COLUMNS + " FROM mock_exam_attempts WHERE id = ?");
    query.bind(1, attempt_id);
    return first_attempt(query);
}

std::optional<Value> ExamRepository::load_latest_attempt(const std::string& user_key,
                                                         const std::string& subject_code) const
{
    SQLite::Database db = open_attempt_database(m_path);
    SQLite::Statement query(db, std::string("SELECT ") + ATTEMPT_COLUMNS +
                                    " FROM mock_exam_attempts WHERE user_key = ? AND subject_code = ? "
                                    "ORDER BY started_at DESC LIMIT 1");
    query.bind(1, user_key);
    query.bind(2, subject_code);
    return first_attempt(query);
}

// Parameters are bound in the order they stand in the SQL: values, the clock, the attempt id, then
// the condition's values. The assignments must therefore end with the placeholder for updated_at.
// For save_stage, the stage is 1, the operation index 2, the clock 3 and the id 4.
int ExamRepository::update_row(const std::string& attempt_id, const std::string& assignments,
                               const std::vector<Value>& values, const std::string& condition,
                               const std::vector<Value>& condition_values) const
{
    SQLite::Database db = open_attempt_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Both text parts are pasted into the statement as they are, so they must be fixed SQL; data
    // belongs in the value lists.
    SQLite::Statement update(db, "UPDATE mock_exam_attempts SET " + assignments + " WHERE id = ?" + condition);
    int index = 1;
    for (const Value& value : values)
        detail::bind_value(update, index++, value);
    update.bind(index++, now());
    update.bind(index++, attempt_id);
    for (const Value& value : condition_values)
        detail::bind_value(update, index++, value);
    // The id is the primary key, so this is 1 when the row matched and 0 when the id is unknown or
    // the condition failed. Neither case throws.
    const int changed = update.exec();
    transaction.commit();
    return changed;
}

void ExamRepository::save_current_index(const std::string& attempt_id, std::int64_t current_index) const
{
    update_row(attempt_id, std::string("current_index = ?, ") + kTouch, {Value(current_index)});
}

void ExamRepository::save_deadline(const std::string& attempt_id, double deadline_at) const
{
    update_row(attempt_id, std::string("deadline_at = ?, ") + kTouch, {Value(deadline_at)});
}

void ExamRepository::save_stage(const std::string& attempt_id, const std::string& stage,
                                std::int64_t operation_index) const
{
    update_row(attempt_id, std::string("stage = ?, operation_index = ?, ") + kTouch,
               {Value(stage), Value(operation_index)});
    request_snapshot(attempt_id);
}

void ExamRepository::save_choice_status(const std::string& attempt_id, const std::string& choice_status) const
{
    if (choice_status != "not_started" && choice_status != "in_progress" && choice_status != "submitted")
        throw base::ValueError("unsupported choice status: " + choice_status);
    update_row(attempt_id, std::string("choice_status = ?, ") + kTouch, {Value(choice_status)});
}

// The row changes first, then the lock file follows it: "submitting" keeps the lock, "in_progress"
// and "expired" drop it, and any other text counts as an end. The status is not checked against a
// list, so a misspelt one ends the attempt.
void ExamRepository::mark_status(const std::string& attempt_id, const std::string& status) const
{
    update_row(attempt_id, std::string("status = ?, ") + kTouch, {Value(status)});
    if (!unfinished_status(status))
        detail::end_hand_in_lock(m_path, attempt_id);
    else if (status != "submitting")
        detail::drop_hand_in_lock(m_path, attempt_id);
}

bool ExamRepository::claim_submission(const std::string& attempt_id) const
{
    // The lock first: a reservation is never seen without its holder's lock while the holder runs.
    if (!detail::take_hand_in_lock(m_path, attempt_id))
        return false;
    bool claimed = false;
    try {
        // The condition makes this a test and a change in one statement: of two claims, the second
        // finds "submitting", changes no row and gets false. The time here takes no extra step, so
        // a stored 100.00001 with a clock of 100.0 stays as it is.
        claimed = update_row(attempt_id, "status = 'submitting', updated_at = MAX(updated_at, ?)", {},
                             " AND status IN ('in_progress', 'expired')") == 1;
    } catch (...) {
        // Without this, a failed update would leave the lock held and block later claims.
        detail::drop_hand_in_lock(m_path, attempt_id);
        throw;
    }
    // A claim that finds its attempt ended, or not in the store, leaves no lock file behind.
    if (!claimed && !end_lock_of_ended(attempt_id))
        detail::drop_hand_in_lock(m_path, attempt_id);
    return claimed;
}

// Returns true when the attempt has ended or has no row, after ending its lock file. On false the
// lock is untouched, and claim_submission then drops it itself.
bool ExamRepository::end_lock_of_ended(const std::string& attempt_id) const
{
    bool ended = false;
    try {
        SQLite::Database db = open_attempt_database(m_path);
        SQLite::Statement query(db, "SELECT status FROM mock_exam_attempts WHERE id = ?");
        query.bind(1, attempt_id);
        ended = !query.executeStep() || !unfinished_status(query.getColumn(0).getString());
    } catch (const std::exception&) {
        return false; // without the row nothing is known to have ended
    }
    if (ended)
        detail::end_hand_in_lock(m_path, attempt_id);
    return ended;
}

// The row is freed before the lock, the reverse of claiming. The lock is dropped even when the row
// was not "submitting", so the caller must be the one who holds the claim.
bool ExamRepository::release_submission(const std::string& attempt_id) const
{
    const bool released = update_row(attempt_id, "status = 'in_progress', updated_at = MAX(updated_at, ?)", {},
                                     " AND status = 'submitting'") == 1;
    detail::drop_hand_in_lock(m_path, attempt_id);
    return released;
}

// The limit is inclusive: with stale_before at 500.0, a row last changed at 500.0 is released and
// one at 500.1 is not. Saving an answer also moves updated_at and so puts this off. The lock is
// dropped only after a release, since otherwise the claim may still be in use.
bool ExamRepository::release_stale_submission(const std::string& attempt_id, double stale_before) const
{
    const bool released = update_row(attempt_id, "status = 'in_progress', updated_at = MAX(updated_at, ?)", {},
                                     " AND status = 'submitting' AND updated_at <= ?", {Value(stale_before)}) == 1;
    if (released)
        detail::drop_hand_in_lock(m_path, attempt_id);
    return released;
}

bool ExamRepository::release_abandoned_submission(const std::string& attempt_id) const
{
    bool released = false;
    // The status changes inside the callback, so it is tied to the lock being free. If the
    // callback does not run, released stays false and the row keeps its status.
    detail::with_free_hand_in_lock(m_path, attempt_id, [&] {
        released = update_row(attempt_id, "status = 'in_progress', updated_at = MAX(updated_at, ?)", {},
                              " AND status = 'submitting'") == 1;
    });
    if (!released)
        end_lock_of_ended(attempt_id); // the check above made the lock file; an ended attempt keeps none
    return released;
}

// The type is checked before the database is opened, so a wrong value throws and leaves the stored
// state as it was.
void ExamRepository::save_operation_state(const std::string& attempt_id, const Value& state) const
{
    require_map(state, "operation state must be a dictionary");
    update_row(attempt_id, std::string("operation_state_json = ?, ") + kTouch, {Value(detail::store_json(state))});
    request_snapshot(attempt_id);
}

void ExamRepository::save_metadata(const std::string& attempt_id, const Value& metadata) const
{
    require_map(metadata, "attempt metadata must be a dictionary");
    update_row(attempt_id, std::string("metadata_json = ?, ") + kTouch, {Value(detail::store_json(metadata))});
}

void ExamRepository::save_paper_snapshot(const std::string& attempt_id, const Value& paper) const
{
    require_map(paper, "paper snapshot must be a dictionary");
    update_row(attempt_id, std::string("paper_json = ?, ") + kTouch, {Value(detail::store_json(paper))});
}

// Result and final status are set in one UPDATE, so a reader cannot see an ended attempt still
// lacking its result. No earlier status is required, and a second call overwrites the first. The
// lock file is ended only after the commit; if the update throws, the lock stays with the claim.
void ExamRepository::save_result(const std::string& attempt_id, const Value& result,
                                 const std::string& final_status) const
{
    require_map(result, "result must be a dictionary");
    if (final_status != "submitted" && final_status != "auto_submitted")
        throw base::ValueError("unsupported final status: " + final_status);
    update_row(attempt_id, std::string("result_json = ?, status = ?, ") + kTouch,
               {Value(detail::store_json(result)), Value(final_status)});
    detail::end_hand_in_lock(m_path, attempt_id);
    request_snapshot(attempt_id);
}

} // namespace zedo::mock_exam
