// The answers and review marks of an attempt, kept in their own tables.

#include "mock_exam/attempt_rows.h"
#include "mock_exam/attempt_store.h"

#include <algorithm>

namespace zedo::mock_exam {

// The answer and the attempt's new time go into one transaction; the learning event and the
// snapshot request follow once it is committed. An attempt id without a row still gets its answer
// stored, since the tables declare no foreign key. In that case the touch and the event are
// skipped, but the snapshot is still requested.
void ExamRepository::save_answer(const std::string& attempt_id, const std::string& question_id,
                                 const std::string& answer_key) const
{
    std::optional<std::pair<std::string, std::string>> owner; // subject code, user key
    {
        // This block closes the connection and gives up the write lock before the recorders run,
        // so a recorder that opens the same file does not wait on it.
        SQLite::Database db = detail::open_attempt_database(m_path);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        const double current = now();
        SQLite::Statement upsert(db, "INSERT INTO mock_exam_answers (attempt_id, question_id, answer_key, "
                                     "updated_at) VALUES (?, ?, ?, ?) ON CONFLICT (attempt_id, question_id) DO "
                                     "UPDATE SET answer_key = excluded.answer_key, updated_at = excluded.updated_at");
        upsert.bind(1, attempt_id);
        upsert.bind(2, question_id);
        upsert.bind(3, answer_key);
        upsert.bind(4, current);
        upsert.exec();
        SQLite::Statement query(db, "SELECT subject_code, user_key FROM mock_exam_attempts WHERE id = ?");
        query.bind(1, attempt_id);
        if (query.executeStep())
            owner.emplace(query.getColumn(0).getString(), query.getColumn(1).getString());
        // The SELECT still stands on its row here; resetting it keeps an open read from outlasting
        // the commit.
        query.reset();
        if (owner) {
            // The small step keeps the time rising even when the clock stands still or goes back:
            // a stored 100.0 with a clock of 100.0 becomes 100.00001, while a clock of 105.0 gives
            // 105.0.
            SQLite::Statement touch(db, "UPDATE mock_exam_attempts SET updated_at = MAX(updated_at + 0.00001, ?) "
                                        "WHERE id = ?");
            touch.bind(1, current);
            touch.bind(2, attempt_id);
            touch.exec();
        }
        transaction.commit();
    }
    if (owner)
        report_answer(owner->first, owner->second, question_id, answer_key);
    request_snapshot(attempt_id);
}

void ExamRepository::report_answer(const std::string& subject_code, const std::string& user_key,
                                   const std::string& question_id, const std::string& answer_key) const noexcept
{
    // At most 17 digits pass, which fits a 64-bit integer, so std::stoll cannot overflow. "0012"
    // is sent as 12, while an empty code or one with a letter sends no event.
    const bool digits = !subject_code.empty() && subject_code.size() < 18 &&
                        std::all_of(subject_code.begin(), subject_code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!m_event_recorder || !digits)
        return;
    try {
        base::Map payload;
        payload.set("topic_source_id", question_id);
        payload.set("subject_id", std::stoll(subject_code));
        payload.set("user_result", answer_key);
        m_event_recorder("answer", Value(std::move(payload)), user_key);
    } catch (...) {
        // The device learning event is optional; the answer is already stored.
    }
}

// Returns a map from question id to answer key; an unknown attempt and one without answers both
// give an empty map.
Value ExamRepository::load_answers(const std::string& attempt_id) const
{
    SQLite::Database db = detail::open_attempt_database(m_path);
    SQLite::Statement query(db, "SELECT question_id, answer_key FROM mock_exam_answers WHERE attempt_id = ?");
    query.bind(1, attempt_id);
    base::Map answers;
    while (query.executeStep())
        answers.set(query.getColumn(0).getString(), query.getColumn(1).getString());
    return Value(std::move(answers));
}

// A mark is the mere presence of a row, so marking twice only renews its time and unmarking an
// absent one changes nothing. Unlike save_answer, this leaves the attempt's own updated_at alone
// and requests no snapshot.
void ExamRepository::save_mark(const std::string& attempt_id, const std::string& question_id, bool marked) const
{
    SQLite::Database db = detail::open_attempt_database(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (marked) {
        SQLite::Statement upsert(db, "INSERT INTO mock_exam_marks (attempt_id, question_id, updated_at) VALUES "
                                     "(?, ?, ?) ON CONFLICT (attempt_id, question_id) DO UPDATE SET updated_at = "
                                     "excluded.updated_at");
        upsert.bind(1, attempt_id);
        upsert.bind(2, question_id);
        upsert.bind(3, now());
        upsert.exec();
    } else {
        SQLite::Statement remove(db, "DELETE FROM mock_exam_marks WHERE attempt_id = ? AND question_id = ?");
        remove.bind(1, attempt_id);
        remove.bind(2, question_id);
        remove.exec();
    }
    transaction.commit();
}

std::set<std::string> ExamRepository::load_marks(const std::string& attempt_id) const
{
    SQLite::Database db = detail::open_attempt_database(m_path);
    SQLite::Statement query(db, "SELECT question_id FROM mock_exam_marks WHERE attempt_id = ?");
    query.bind(1, attempt_id);
    std::set<std::string> marks;
    while (query.executeStep())
        marks.insert(query.getColumn(0).getString());
    return marks;
}

} // namespace zedo::mock_exam
