// Mock-exam attempts as learning records, read from a mock_exam.db that the test creates with the mock exam's
// schema.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>

#include "base/hash.h"
#include "base/json.h"
#include "base/text.h"
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "services/learning/mock_snapshots.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

using base::Value;

// Checks how rows of a mock-exam database become learning records in an outbox. A typical test
// writes attempts and answers through MockDatabase, runs backfill_mock over the file, and reads
// the pending records back through the fixture. The outbox keeps a cursor between calls, so within
// one test an attempt must carry a newer updated_at before a later back-fill picks it up again.
// The last test takes the other route, through record_mock_snapshot and the process-wide default
// outbox, which depends on an environment variable and a global switch.
constexpr const char* kAccount = "13812345678";
constexpr double kStart = 1700000000.0;

// The tests insert only some of these columns, so the defaults matter: stage, indexes, operation
// state and metadata come from here. The composite key of the answers table lets a repeated answer
// to one question replace the earlier one.
constexpr const char* kMockSchema = R"sql(
CREATE TABLE mock_exam_attempts (
    id TEXT PRIMARY KEY, user_key TEXT NOT NULL, subject_code TEXT NOT NULL, started_at REAL NOT NULL,
    deadline_at REAL NOT NULL, status TEXT NOT NULL, stage TEXT NOT NULL DEFAULT 'choice',
    choice_status TEXT NOT NULL DEFAULT 'not_started', current_index INTEGER NOT NULL DEFAULT 0,
    operation_index INTEGER NOT NULL DEFAULT 0, question_ids_json TEXT NOT NULL,
    paper_json TEXT NOT NULL DEFAULT '{}', operation_state_json TEXT NOT NULL DEFAULT '{}',
    metadata_json TEXT NOT NULL DEFAULT '{}', result_json TEXT NOT NULL DEFAULT '{}', updated_at REAL NOT NULL);
CREATE INDEX idx_mock_exam_active ON mock_exam_attempts (user_key, subject_code, status);
CREATE TABLE mock_exam_answers (attempt_id TEXT NOT NULL, question_id TEXT NOT NULL, answer_key TEXT NOT NULL,
    updated_at REAL NOT NULL, PRIMARY KEY (attempt_id, question_id));
CREATE TABLE mock_exam_marks (attempt_id TEXT NOT NULL, question_id TEXT NOT NULL, updated_at REAL NOT NULL,
    PRIMARY KEY (attempt_id, question_id));
)sql";

// Defaults give a valid running attempt that a test then bends in one or two fields. The paper
// holds a choice question c1 with key B and an operation o1. The two state their maximum
// differently: c1 under max_score, o1 under score.
struct Attempt {
    std::string id = "attempt-1";
    std::string user_key = kAccount;
    std::string status = "in_progress";
    double updated_at = kStart + 600;
    double deadline_at = kStart + 7200;
    std::string question_ids = R"(["c1","o1"])";
    std::string paper = R"({"questions":[
        {"exam_id":"c1","number":1,"section_code":"choice","max_score":2,"payload":{"title":"选择","correct_answers":["B"]}},
        {"exam_id":"o1","number":2,"section_code":"wps_word","score":10,"payload":{"question":"操作"}}]})";
    std::string result = "{}";
};

class MockDatabase {
public:
    // The connection lives only as long as this constructor, so later users open the finished file
    // by its path.
    explicit MockDatabase(std::filesystem::path path) : m_path(std::move(path))
    {
        SQLite::Database db(m_path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(kMockSchema);
    }
    const std::filesystem::path& path() const { return m_path; }

    // Replaces the row when the id already exists, which is how a test moves an attempt on. The
    // start is fixed at kStart and the subject at '14'; the columns not named fall back to the
    // schema's defaults.
    void put(const Attempt& a)
    {
        SQLite::Database db(m_path.string(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "INSERT OR REPLACE INTO mock_exam_attempts (id, user_key, subject_code, "
                                     "started_at, deadline_at, status, question_ids_json, paper_json, result_json, "
                                     "updated_at) VALUES (?, ?, '14', ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, a.id);
        insert.bind(2, a.user_key);
        insert.bind(3, kStart);
        insert.bind(4, a.deadline_at);
        insert.bind(5, a.status);
        insert.bind(6, a.question_ids);
        insert.bind(7, a.paper);
        insert.bind(8, a.result);
        insert.bind(9, a.updated_at);
        insert.exec();
    }
    // Leaves the attempt's own updated_at alone, so an answer by itself does not move an attempt
    // past the back-fill cursor.
    void answer(const std::string& attempt, const std::string& question, const std::string& key)
    {
        SQLite::Database db(m_path.string(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "INSERT OR REPLACE INTO mock_exam_answers VALUES (?, ?, ?, 0)");
        insert.bind(1, attempt);
        insert.bind(2, question);
        insert.bind(3, key);
        insert.exec();
    }

private:
    std::filesystem::path m_path;
};

class MockSnapshots : public ::testing::Test {
protected:
    // Must stay the first member: the two below build their paths from it, and reverse destruction
    // lets them go before the directory object.
    testing::TempDir dir;
    MockDatabase mock{dir / MOCK_EXAM_DATABASE_FILE};
    LearningOutbox outbox{dir / LEARNING_OUTBOX_FILE};

    std::vector<Value> records() const { return outbox.pending(kAccount); }
    // Counts pending records without naming an account, whereas records() reads those of kAccount.
    std::size_t stored() const { return static_cast<std::size_t>(outbox.state_counts().get("pending")->as_int64()); }
    // Fits only a test that has back-filled nothing before, since an earlier pending record would
    // break the count of one. It uses EXPECT because the ASSERT macros need a function returning
    // void; with no record it hands back a null Value.
    Value only_record()
    {
        EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path()), 1u);
        const std::vector<Value> all = records();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Value() : all.back();
    }
};

// A single attempt walks through five statuses. Only submitted and auto_submitted close it with a
// finish event; an abandoned attempt is a snapshot reported as paused, and submitting still counts
// as in progress.
TEST_F(MockSnapshots, StatusesBecomeEventTypes)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"submitting", "snapshot", "in_progress"},
        {"auto_submitted", "finish", "auto_submitted"},
        {"submitted", "finish", "submitted"},
        {"abandoned", "snapshot", "paused"},
        {"expired", "snapshot", "expired"}};
    double updated = kStart + 10;
    for (const auto& [status, type, normalised] : cases) {
        Attempt a;
        a.status = status;
        // Each round must be newer than the cursor left by the round before, or the back-fill
        // would return 0. The values run from kStart + 11 to kStart + 15.
        a.updated_at = updated += 1;
        mock.put(a);
        ASSERT_EQ(backfill_mock(outbox, kAccount, mock.path()), 1u) << status;
        // Earlier rounds leave their records pending, so the newest one is read from the end of
        // the list.
        const Value record = records().back();
        EXPECT_EQ(record.get("event_type")->as_text(), type) << status;
        EXPECT_EQ(record.get("status")->as_text(), normalised) << status;
        EXPECT_EQ(record.get("kind")->as_text(), "mock_exam");
        EXPECT_EQ(record.get("session_id")->as_text(), "attempt-1");
    }
}

TEST_F(MockSnapshots, UngradedChoiceIsCheckedAgainstTheKeyAndDefaultsApply)
{
    Attempt a;
    a.updated_at = kStart + 9000; // after the deadline: the duration stops there
    // There is no max_score here, so the record takes 100 and not the paper's own sum of 2 + 10 =
    // 12. There is no choices list either, so the answer B is compared with the key and earns the
    // full 2 points.
    a.result = R"({"total_score":80})";
    mock.put(a);
    mock.answer("attempt-1", "c1", "B");
    const Value record = only_record();
    EXPECT_EQ(record.get("max_score")->as_float(), 100.0);
    EXPECT_EQ(record.get("total_score")->as_float(), 80.0);
    EXPECT_EQ(record.get("duration_seconds")->as_int(), 7200);
    EXPECT_EQ(record.get("question_count")->as_int(), 2);
    const Value& choice = record.get("questions")->items()[0];
    EXPECT_TRUE(choice.get("correct")->as_bool());
    EXPECT_EQ(choice.get("score")->as_float(), 2.0);
    EXPECT_TRUE(choice.get("answered")->as_bool());
    EXPECT_EQ(choice.get("title")->as_text(), "选择");
    const Value& operation = record.get("questions")->items()[1];
    EXPECT_FALSE(operation.get("answered")->as_bool());
    // The paper gives o1 only "score":10, which is read as the maximum and not as points earned.
    // Its title comes from the payload's question text because the payload has no title.
    EXPECT_EQ(operation.get("max_score")->as_float(), 10.0);
    EXPECT_EQ(operation.get("title")->as_text(), "操作");
}

TEST_F(MockSnapshots, GradedItemsDecideScoreAndUnscoredOnesAreUnanswered)
{
    Attempt a;
    // The answer stored below matches the key, yet c1 is graded 0 of 2, so the two sources
    // disagree on purpose. The operation has the status error: it counts as unanswered and its
    // correctness is null, not false, although 9 points are kept.
    a.result = R"({"total_score":9,"max_score":12,
        "choices":[{"exam_id":"c1","score":0,"max_score":2}],
        "operations":[{"exam_id":"o1","score":9,"max_score":10,"status":"error"}]})";
    mock.put(a);
    mock.answer("attempt-1", "c1", "B");
    const Value record = only_record();
    const Value& choice = record.get("questions")->items()[0];
    EXPECT_FALSE(choice.get("correct")->as_bool()) << "the graded score wins over the answer key";
    EXPECT_EQ(choice.get("score")->as_float(), 0.0);
    const Value& operation = record.get("questions")->items()[1];
    EXPECT_FALSE(operation.get("answered")->as_bool());
    EXPECT_TRUE(operation.get("correct")->is_null());
    EXPECT_EQ(operation.get("score")->as_float(), 9.0) << "the score is kept";
}

TEST_F(MockSnapshots, PaperWithoutQuestionsUsesTheIdList)
{
    Attempt a;
    // With no questions in the paper, the rows are built from question_ids_json. The number then
    // comes from the position in that list, so o1, second in ["c1","o1"], gets 2, and its answer
    // is still found by id.
    a.paper = "{}";
    mock.put(a);
    mock.answer("attempt-1", "o1", "done");
    const Value record = only_record();
    const Value::Items& rows = record.get("questions")->items();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].get("id")->as_text(), "o1");
    EXPECT_EQ(rows[1].get("number")->as_int(), 2);
    EXPECT_EQ(rows[1].get("answer")->as_text(), "done");
}

TEST_F(MockSnapshots, BackfillFollowsTheCursorAndStoresUnchangedAttemptsOnce)
{
    Attempt first;
    mock.put(first);
    Attempt second;
    second.id = "attempt-2";
    mock.put(second);
    Attempt stranger;
    stranger.id = "attempt-3";
    stranger.user_key = "local-user";
    mock.put(stranger);
    // The first two attempts share the same updated_at, so time alone could not order them; the
    // cursor therefore holds the id as well. The third belongs to another user_key and is not
    // counted.
    EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path()), 2u);
    EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path()), 0u) << "the cursor is past both";
    // Naming an attempt reads it regardless of the cursor. The result counts attempts handled, not
    // rows added, which is why it is 1 while the outbox stays at 2.
    EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path(), std::string("attempt-1")), 1u);
    EXPECT_EQ(stored(), 2u) << "an unchanged attempt yields the same ids";
    // Moves attempt-1 from kStart + 600 to kStart + 605, past the cursor. Its changed content
    // gives a new record beside the old one, hence 3 pending.
    first.updated_at += 5;
    mock.put(first);
    EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path()), 1u);
    EXPECT_EQ(stored(), 3u);
    EXPECT_EQ(backfill_mock(outbox, "local-user", mock.path()), 0u) << "the contract refuses a non-mobile owner";
    EXPECT_EQ(backfill_mock(outbox, kAccount, dir / "missing.db"), 0u);
    // Rebuilds the cursor's name, which is separate for each database path and account. The zero
    // character keeps path and account from running together; it is a char literal, so it really
    // is appended. The stored value is the pair of updated_at and id.
    const std::string key =
        "mock-cursor:" + base::sha256_hex(std::filesystem::weakly_canonical(mock.path()).string() + '\0' + kAccount);
    EXPECT_EQ(canonical(outbox.get_meta(key)), canonical(Value::list({first.updated_at, "attempt-1"})));
    const std::string after = base::sha256_file_hex(mock.path());
    backfill_mock(outbox, kAccount, mock.path(), std::string("attempt-2"));
    EXPECT_EQ(base::sha256_file_hex(mock.path()), after) << "the back-fill never writes the mock-exam database";
}

TEST_F(MockSnapshots, DamagedAttemptsAreSkipped)
{
    Attempt broken;
    broken.paper = "{not json";
    mock.put(broken);
    Attempt bad_id;
    bad_id.id = "attempt with spaces";
    // The two damaged rows are older than the good one, at 600 and 601 s against 602 s, so they
    // come first in cursor order. The test thus shows that they do not hold up what follows.
    bad_id.updated_at += 1;
    mock.put(bad_id);
    Attempt good;
    good.id = "attempt-9";
    good.updated_at += 2;
    mock.put(good);
    EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path()), 1u);
    EXPECT_EQ(records().at(0).get("session_id")->as_text(), "attempt-9");
}

TEST_F(MockSnapshots, LargeAttemptsAreSplitIntoRecordsWithinTheLimit)
{
    Value::Items questions;
    Value::Items ids;
    for (int i = 0; i < 400; ++i) {
        // The titles alone make 400 × 120 = 48,000 bytes, which must stay above MAX_EVENT_BYTES
        // for the attempt to be split.
        const std::string id = base::concat("q", std::to_string(i));
        questions.push_back(Value(base::Map{{"exam_id", id},
                                            {"section_code", "choice"},
                                            {"max_score", 1},
                                            {"payload", Value(base::Map{{"title", std::string(120, 't')}})}}));
        ids.push_back(id);
    }
    Attempt a;
    a.paper = canonical(Value(base::Map{{"questions", Value::list(questions)}}));
    a.question_ids = canonical(Value::list(ids));
    mock.put(a);
    // One attempt, however many records it is split into.
    EXPECT_EQ(backfill_mock(outbox, kAccount, mock.path()), 1u);
    const std::vector<Value> all = records();
    ASSERT_GT(all.size(), 1u);
    std::size_t rows = 0;
    for (const Value& record : all) {
        EXPECT_LE(canonical(record).size(), MAX_EVENT_BYTES);
        EXPECT_EQ(record.get("session_id")->as_text(), "attempt-1");
        // Each part states the size of the whole paper, not of its own share; the sum of the rows
        // below shows that no question is lost or repeated in number.
        EXPECT_EQ(record.get("question_count")->as_int(), 400);
        rows += record.get("questions")->items().size();
    }
    EXPECT_EQ(rows, 400u);
    EXPECT_EQ(all.front().get("questions")->items()[0].get("id")->as_text(), "q0");
}

TEST_F(MockSnapshots, RecordMockSnapshotUsesTheDefaultOutboxOnlyWhenEnabled)
{
    ::setenv("LOCALAPPDATA", (dir / "appdata").c_str(), 1);
    mock.put(Attempt{});
    record_mock_snapshot(mock.path(), "attempt-1");
    EXPECT_FALSE(std::filesystem::exists(dir / "appdata" / "KarvoZEDO" / LEARNING_OUTBOX_FILE));
    // A process-wide switch. Before it is set, recording creates no outbox file at all.
    _set_learning_runtime_enabled(true);
    Attempt local;
    local.id = "attempt-local";
    local.user_key = "local-user";
    mock.put(local);
    record_mock_snapshot(mock.path(), "attempt-local");
    record_mock_snapshot(dir / "missing.db", "attempt-1");
    record_mock_snapshot(mock.path(), "attempt-1");
    // An unchanged attempt recorded twice gives the same ids, so one record remains. The
    // non-mobile owner and the absent database before it add nothing and raise no error.
    record_mock_snapshot(mock.path(), "attempt-1");
    EXPECT_EQ(default_outbox()->pending(kAccount).size(), 1u);
    EXPECT_TRUE(default_outbox()->pending("local-user").empty());
    // Puts the switch back for tests that run later in this process. The checks above are EXPECTs,
    // which carry on after a failure; an ASSERT would return before this line.
    _set_learning_runtime_enabled(false);
}

} // namespace
} // namespace zedo::services
