/*
 * Turns rows of the attempt table into records and values back into SQL parameters, and brings the
 * tables up to the present layout. The schema step has to run before queries that name the newer
 * columns, because ATTEMPT_COLUMNS selects them all. JSON columns are checked for their type while
 * a row is decoded, so damaged text ends in an AttemptDataError instead of reaching the exam.
 */
#include "mock_exam/attempt_rows.h"
#include "base/paths.h"

#include <set>

#include "base/json.h"
#include "mock_exam/attempt_store.h"

namespace zedo::mock_exam::detail {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// IF NOT EXISTS lets this run on each start, but it leaves an existing table as it is. A new
// column of mock_exam_attempts therefore has to be listed in kAddedColumns too.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS mock_exam_attempts (
    id TEXT PRIMARY KEY,
    user_key TEXT NOT NULL,
    subject_code TEXT NOT NULL,
    started_at REAL NOT NULL,
    deadline_at REAL NOT NULL,
    status TEXT NOT NULL,
    stage TEXT NOT NULL DEFAULT 'choice',
    choice_status TEXT NOT NULL DEFAULT 'not_started',
    current_index INTEGER NOT NULL DEFAULT 0,
    operation_index INTEGER NOT NULL DEFAULT 0,
    question_ids_json TEXT NOT NULL,
    paper_json TEXT NOT NULL DEFAULT '{}',
    operation_state_json TEXT NOT NULL DEFAULT '{}',
    metadata_json TEXT NOT NULL DEFAULT '{}',
    result_json TEXT NOT NULL DEFAULT '{}',
    updated_at REAL NOT NULL);
CREATE INDEX IF NOT EXISTS idx_mock_exam_active ON mock_exam_attempts (user_key, subject_code, status);
CREATE TABLE IF NOT EXISTS mock_exam_answers (
    attempt_id TEXT NOT NULL,
    question_id TEXT NOT NULL,
    answer_key TEXT NOT NULL,
    updated_at REAL NOT NULL,
    PRIMARY KEY (attempt_id, question_id));
CREATE TABLE IF NOT EXISTS mock_exam_marks (
    attempt_id TEXT NOT NULL,
    question_id TEXT NOT NULL,
    updated_at REAL NOT NULL,
    PRIMARY KEY (attempt_id, question_id));
)sql";

// The columns added to a table made by an older program, in this order.
constexpr std::pair<const char*, const char*> kAddedColumns[] = {
    {"stage", "TEXT NOT NULL DEFAULT 'choice'"},
    {"choice_status", "TEXT NOT NULL DEFAULT 'not_started'"},
    {"operation_index", "INTEGER NOT NULL DEFAULT 0"},
    {"paper_json", "TEXT NOT NULL DEFAULT '{}'"},
    {"operation_state_json", "TEXT NOT NULL DEFAULT '{}'"},
    {"result_json", "TEXT NOT NULL DEFAULT '{}'"},
    {"metadata_json", "TEXT NOT NULL DEFAULT '{}'"},
};

std::set<std::string> attempt_columns(SQLite::Database& db)
{
    std::set<std::string> names;
    SQLite::Statement info(db, "PRAGMA table_info(mock_exam_attempts)");
    while (info.executeStep())
        names.insert(info.getColumn(1).getString());
    return names;
}

// NULL and empty text count as an empty map, so a column that was never filled can still be read.
// Text that does not parse, or that parses to something else such as a list, throws with the
// column's name in the message.
Value map_column(const SQLite::Statement& row, int index, const char* name)
{
    const SQLite::Column column = row.getColumn(index);
    const std::string text = column.isNull() ? std::string() : column.getString();
    if (text.empty())
        return Value::map();
    Value value;
    try {
        value = base::json::parse(text);
    } catch (const base::ValueError&) {
        throw AttemptDataError(std::string("考试存档字段 ") + name + " 已损坏");
    }
    if (!value.is_map())
        throw AttemptDataError(std::string("考试存档字段 ") + name + " 类型无效");
    return value;
}

// There is no fallback to an empty list here: the text goes straight to the parser, and anything
// but a list is refused.
Value question_ids(const SQLite::Statement& row, int index)
{
    Value value;
    try {
        value = base::json::parse(row.getColumn(index).getString());
    } catch (const base::ValueError&) {
        throw AttemptDataError("考试存档题号列表已损坏");
    }
    if (!value.is_list())
        throw AttemptDataError("考试存档题号列表类型无效");
    return value;
}

} // namespace

// The positions are a contract with decode_attempt, which reads by number: question_ids_json is
// column 10 and result_json column 14. A column added in the middle shifts all later reads.
const char* const ATTEMPT_COLUMNS =
    "id, user_key, subject_code, started_at, deadline_at, status, stage, choice_status, current_index, "
    "operation_index, question_ids_json, paper_json, operation_state_json, metadata_json, result_json";

SQLite::Database open_attempt_database(const std::filesystem::path& path)
{
    return SQLite::Database(base::path_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
}

void ensure_attempt_schema(SQLite::Database& db)
{
    // The write lock is taken before the columns are read. Otherwise two processes starting
    // together could both find a column missing, and the second ALTER TABLE would fail on the
    // duplicate.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const std::set<std::string> existing = attempt_columns(db);
    // Without a table there is nothing to alter, and the schema below creates it with all columns.
    // The added columns carry defaults because SQLite refuses to add a NOT NULL column without
    // one.
    if (!existing.empty()) {
        for (const auto& [name, declaration] : kAddedColumns) {
            if (!existing.contains(name))
                db.exec(std::string("ALTER TABLE mock_exam_attempts ADD COLUMN ") + name + " " + declaration);
        }
    }
    db.exec(kSchema);
    transaction.commit();
}

// The JSON columns lose their "_json" suffix in the record, so paper_json is found under "paper".
// The statement must already stand on a row.
Value decode_attempt(const SQLite::Statement& row)
{
    base::Map record;
    record.set("id", row.getColumn(0).getString());
    record.set("user_key", row.getColumn(1).getString());
    record.set("subject_code", row.getColumn(2).getString());
    record.set("started_at", row.getColumn(3).getDouble());
    record.set("deadline_at", row.getColumn(4).getDouble());
    record.set("status", row.getColumn(5).getString());
    record.set("stage", row.getColumn(6).getString());
    record.set("choice_status", row.getColumn(7).getString());
    record.set("current_index", row.getColumn(8).getInt64());
    record.set("operation_index", row.getColumn(9).getInt64());
    record.set("question_ids", question_ids(row, 10));
    record.set("paper", map_column(row, 11, "paper_json"));
    record.set("operation_state", map_column(row, 12, "operation_state_json"));
    record.set("metadata", map_column(row, 13, "metadata_json"));
    record.set("result", map_column(row, 14, "result_json"));
    return Value(std::move(record));
}

std::string store_json(const Value& value)
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    return base::json::dumps(value, style);
}

// Parameter numbers start at 1. A list or map would fall through to the last branch and be stored
// as NULL, so callers turn those into text with store_json first.
void bind_value(SQLite::Statement& statement, int index, const Value& value)
{
    if (value.is_text())
        statement.bind(index, value.as_text());
    else if (value.is_int())
        statement.bind(index, static_cast<int64_t>(value.as_int64()));
    else if (value.is_float())
        statement.bind(index, value.as_float());
    else if (value.is_bool())
        statement.bind(index, value.as_bool() ? 1 : 0);
    else
        statement.bind(index);
}

} // namespace zedo::mock_exam::detail
