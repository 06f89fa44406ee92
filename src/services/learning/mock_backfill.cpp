// The back-fill of mock-exam attempts into the learning outbox: reads `mock_exam.db` read-only and in
// query-only mode, page by page behind a cursor kept in the outbox's meta table.

#include <SQLiteCpp/SQLiteCpp.h>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "services/learning/mock_snapshots.h"

namespace zedo::services {
namespace {

using base::Value;

// Position of the last attempt handled; a page starts strictly after it in (updated_at, id) order.
// The defaults, 0 and empty text, start the walk at the beginning.
struct Cursor {
    double updated_at = 0;
    std::string id;
};

// attempt_of reads these columns by index, so a change of order here must be made there too. The
// trailing space lets read_page append its WHERE clause.
constexpr const char* kAttemptColumns = "SELECT id, user_key, subject_code, started_at, deadline_at, updated_at, "
                                        "status, question_ids_json, paper_json, result_json FROM mock_exam_attempts ";

// OPEN_READONLY also means that a missing file is an error instead of a newly created database.
// The time-out makes a read wait while the database is locked by another connection.
SQLite::Database open_read_only(const std::filesystem::path& path)
{
    SQLite::Database db(base::path_utf8(path), SQLite::OPEN_READONLY, static_cast<int>(LEARNING_BUSY_TIMEOUT.count()));
    db.exec("PRAGMA query_only = ON");
    return db;
}

// The path is made absolute and canonical first, so different spellings of one file share a
// cursor. The zero byte keeps path and account apart: without it "ab" + "c" and "a" + "bc" would
// hash alike.
std::string cursor_key(const std::filesystem::path& path, const std::string& account)
{
    const std::string resolved = base::path_utf8(std::filesystem::weakly_canonical(std::filesystem::absolute(path)));
    return "mock-cursor:" + base::sha256_hex(resolved + '\0' + account);
}

// Anything but a two-item list of a number and a text gives the zero cursor, so a missing or
// malformed entry leads to a walk from the start instead of an error.
Cursor read_cursor(const LearningOutbox& outbox, const std::string& key)
{
    const Value stored = outbox.get_meta(key);
    if (!stored.is_list() || stored.items().size() != 2 || !stored.items()[1].is_text())
        return {};
    const Value& time = stored.items()[0];
    if (time.is_float())
        return {time.as_float(), stored.items()[1].as_text()};
    if (time.is_int())
        return {time.as_int().get_d(), stored.items()[1].as_text()};
    return {};
}

// SQL NULL becomes empty text, which json_column in turn reads as an empty object; an attempt
// without a result therefore still yields a snapshot.
std::string text_column(const SQLite::Column& column)
{
    return column.isNull() ? std::string() : column.getString();
}

MockAttemptRow attempt_of(SQLite::Statement& select)
{
    MockAttemptRow row;
    row.id = text_column(select.getColumn(0));
    row.user_key = text_column(select.getColumn(1));
    row.subject_code = text_column(select.getColumn(2));
    row.started_at = select.getColumn(3).getDouble();
    row.deadline_at = select.getColumn(4).getDouble();
    row.updated_at = select.getColumn(5).getDouble();
    row.status = text_column(select.getColumn(6));
    row.question_ids_json = text_column(select.getColumn(7));
    row.paper_json = text_column(select.getColumn(8));
    row.result_json = text_column(select.getColumn(9));
    return row;
}

// One page of attempts: the given one, or those after the cursor in (updated_at, id) order.
std::vector<MockAttemptRow> read_page(SQLite::Database& db, const std::string& account,
                                      const std::optional<std::string>& attempt_id, const Cursor& cursor)
{
    // The id breaks ties between equal times. After the cursor (100.0, "b") come (100.0, "c") and
    // then (100.5, "a"); comparing updated_at alone would lose "c" when a page ends at "b".
    SQLite::Statement select(db, std::string(kAttemptColumns) +
                                     (attempt_id ? "WHERE user_key = ? AND id = ?"
                                                 : "WHERE user_key = ? AND (updated_at > ? OR (updated_at = ? AND "
                                                   "id > ?)) ORDER BY updated_at, id LIMIT ?"));
    select.bind(1, account);
    if (attempt_id) {
        select.bind(2, *attempt_id);
    } else {
        select.bind(2, cursor.updated_at);
        select.bind(3, cursor.updated_at);
        select.bind(4, cursor.id);
        select.bind(5, static_cast<int>(MOCK_BACKFILL_PAGE));
    }
    std::vector<MockAttemptRow> page;
    while (select.executeStep())
        page.push_back(attempt_of(select));
    return page;
}

void read_answers(SQLite::Database& db, MockAttemptRow& attempt)
{
    SQLite::Statement select(db, "SELECT question_id, answer_key FROM mock_exam_answers WHERE attempt_id = ?");
    select.bind(1, attempt.id);
    while (select.executeStep()) {
        attempt.answers.set(text_column(select.getColumn(0)), text_column(select.getColumn(1)));
    }
}

// Appends the snapshot of one attempt; gives false when the contract or the attempt's data refused it.
bool append_snapshot(const LearningOutbox& outbox, const MockAttemptRow& attempt)
{
    // Just these two error kinds mean that the attempt itself is unusable. Others, such as
    // database failures, leave through backfill_mock before the cursor moves, so the page is read
    // again next time.
    try {
        for (const Value& record : mock_snapshot_records(attempt, outbox.device_id())) {
            outbox.append(record);
        }
        return true;
    } catch (const base::ValueError&) {
        return false;
    } catch (const base::KeyError&) {
        return false;
    }
}

} // namespace

std::size_t backfill_mock(const LearningOutbox& outbox, const std::string& account,
                          const std::optional<std::filesystem::path>& path,
                          const std::optional<std::string>& attempt_id)
{
    const std::filesystem::path source =
        path ? *path : learning_data_folder() / base::utf8_path(MOCK_EXAM_DATABASE_FILE);
    // With the error_code overload a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        return 0;
    const std::string key = cursor_key(source, account);
    Cursor cursor = attempt_id ? Cursor{} : read_cursor(outbox, key);
    SQLite::Database db = open_read_only(source);
    std::size_t appended = 0;
    while (true) {
        std::vector<MockAttemptRow> page = read_page(db, account, attempt_id, cursor);
        for (MockAttemptRow& attempt : page) {
            read_answers(db, attempt);
            if (append_snapshot(outbox, attempt))
                ++appended;
        }
        // A named attempt needs a single query. Otherwise the walk ends at an empty page: 250
        // waiting attempts take pages of 200, 50 and 0.
        if (attempt_id || page.empty())
            return appended;
        // The cursor is stored after the whole page has been handled, so an interruption repeats
        // attempts rather than losing them. It also passes refused attempts, which are tried again
        // once their updated_at changes.
        cursor = Cursor{page.back().updated_at, page.back().id};
        outbox.set_meta(key, Value::list({cursor.updated_at, cursor.id}));
    }
}

void record_mock_snapshot(const std::filesystem::path& path, const std::string& attempt_id) noexcept
{
    if (!learning_runtime_enabled())
        return;
    try {
        // The inner scope closes this connection before backfill_mock opens its own. An unknown
        // attempt id ends the call here.
        std::string owner;
        {
            SQLite::Database db = open_read_only(path);
            SQLite::Statement select(db, "SELECT user_key FROM mock_exam_attempts WHERE id = ?");
            select.bind(1, attempt_id);
            if (!select.executeStep())
                return;
            owner = text_column(select.getColumn(0));
        }
        if (is_mainland_mobile(owner)) {
            backfill_mock(*default_outbox(), owner, path, attempt_id);
        }
    } catch (...) {
        // The mock exam must never fail because its learning snapshot could not be taken.
    }
}

} // namespace zedo::services
