// The attempt store on real database files in a temporary folder, with a clock the test moves, and the resume
// summary of stored attempts.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "base/hash.h"
#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/resume_summary.h"
#include "platform/file_lock.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

constexpr double kStart = 1700000000.0;

// The arguments of one event_recorder call, kept so that a test can check them afterwards.
struct Recorded {
    std::string type;
    Value payload;
    std::string user;
};

// Gives each test a store in a fresh folder, with the clock and both recorders in the test's
// hands. The order of the members matters: repo is initialised last because make_repository uses
// dir and hands out callbacks that reach clock, events and snapshots through this.
class AttemptStore : public ::testing::Test {
protected:
    testing::TempDir dir;
    double clock = kStart;
    std::vector<Recorded> events;
    std::vector<std::string> snapshots;
    ExamRepository repo = make_repository();

    // Every hand-in a test reserves ends in that test. A reservation's lock stays with the process until the
    // result or the release, so one left behind keeps its file open for the rest of the run (and on Windows
    // keeps the test's folder from being removed).
    void TearDown() override
    {
        // With an error code the iterator is simply empty when the lock folder was never made,
        // instead of throwing. Each lock taken in the loop is a temporary and is given back at the
        // end of its statement.
        std::error_code none;
        for (const auto& lock : std::filesystem::directory_iterator(dir / "mock_exam.db.hand-in", none))
            EXPECT_TRUE(platform::FileLock::try_lock(lock.path()).has_value())
                << "a hand-in lock is still held: " << lock.path();
    }

    // The callbacks read the fixture when they are called, not when they are made, so adding to
    // clock moves the store's time at once. The store must therefore not outlive the fixture.
    ExamRepository make_repository()
    {
        ExamRepositoryOptions options;
        options.path = dir / "mock_exam.db";
        options.now = [this] { return clock; };
        options.event_recorder = [this](const std::string& type, const Value& payload, const std::string& user) {
            events.push_back({type, payload, user});
        };
        options.snapshot_recorder = [this](const std::filesystem::path&, const std::string& id) {
            snapshots.push_back(id);
        };
        return ExamRepository(options);
    }
    // The user is always the same, so a second call for a subject whose attempt is still running
    // returns the id of that attempt. A test that wants a new one has to end the first or choose
    // another subject.
    std::string create(const std::string& subject = "66", double duration = 7200)
    {
        return repo.get_or_create_active("13812345678", subject, duration, {"q1", "q2"}).first.get("id")->as_text();
    }
    // Reads the column through a connection of its own, so it sees what the store has committed
    // and nothing the store merely holds in memory.
    double updated_at(const std::string& id)
    {
        SQLite::Database db((dir / "mock_exam.db").string());
        return db.execAndGet("SELECT updated_at FROM mock_exam_attempts WHERE id = '" + id + "'").getDouble();
    }
    void exec(const std::string& sql)
    {
        // Without OPEN_CREATE a missing database is an error here rather than a new empty file.
        SQLite::Database db((dir / "mock_exam.db").string(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }
};

TEST_F(AttemptStore, CreatesOnceAndResumesUntilTheDeadline)
{
    const Value paper = base::json::parse(R"({"subject_code": "66", "title": "模拟卷"})");
    // The duration loses its fraction: 7200.9 seconds give a deadline of kStart + 7200, as checked
    // below.
    const auto [created, resumed] =
        repo.get_or_create_active("13812345678", "66", 7200.9, {"q1", "q2"}, paper, Value::map());
    EXPECT_FALSE(resumed);
    EXPECT_EQ(created.get("id")->as_text().size(), 36u);
    EXPECT_EQ(created.get("status")->as_text(), "in_progress");
    EXPECT_EQ(created.get("stage")->as_text(), "choice");
    EXPECT_EQ(created.get("choice_status")->as_text(), "not_started");
    EXPECT_DOUBLE_EQ(created.get("deadline_at")->as_float(), kStart + 7200);
    EXPECT_EQ(base::json::dumps_canonical(*created.get("question_ids")), R"(["q1","q2"])");
    EXPECT_EQ(created.get("paper")->get("title")->as_text(), "模拟卷");
    EXPECT_EQ(snapshots, std::vector<std::string>{created.get("id")->as_text()});

    clock += 100;
    // The running attempt wins over the new arguments: 60 seconds and an empty question list are
    // passed, yet the first id comes back. Resuming records no snapshot either, so the count stays
    // at 1.
    const auto [again, second_resumed] = repo.get_or_create_active("13812345678", "66", 60, {});
    EXPECT_TRUE(second_resumed);
    EXPECT_EQ(again.get("id")->as_text(), created.get("id")->as_text());
    EXPECT_EQ(snapshots.size(), 1u);
    // Another subject or another user has attempts of its own.
    EXPECT_FALSE(repo.get_or_create_active("13812345678", "14", 60, {}).second);
    EXPECT_FALSE(repo.get_or_create_active("local-user", "66", 60, {}).second);
}

TEST_F(AttemptStore, AnAttemptWhoseDeadlineIsNowHasExpired)
{
    const std::string first = create("66", 60);
    clock += 60;
    // The clock stands exactly on the deadline, kStart + 60. That already counts as expired, so a
    // new attempt is made and the old row is marked in the same call.
    const auto [next, resumed] = repo.get_or_create_active("13812345678", "66", 60, {});
    EXPECT_FALSE(resumed);
    EXPECT_NE(next.get("id")->as_text(), first);
    EXPECT_EQ(repo.load_attempt(first)->get("status")->as_text(), "expired");
    EXPECT_EQ(repo.load_latest_attempt("13812345678", "66")->get("id")->as_text(), next.get("id")->as_text());

    clock += 60;
    // Here nothing new is created: load_active alone notices the passed deadline, returns nothing
    // and stores the expired status.
    EXPECT_FALSE(repo.load_active("13812345678", "66"));
    EXPECT_EQ(repo.load_attempt(next.get("id")->as_text())->get("status")->as_text(), "expired");
}

// Follows one attempt through claim, release and final result. A claim moves it to submitting, a
// release moves it back to in_progress, and each succeeds only from the state the other leaves, so
// repeating either returns false.
TEST_F(AttemptStore, ClaimsExcludeEachOther)
{
    const std::string id = create();
    EXPECT_TRUE(repo.claim_submission(id));
    EXPECT_FALSE(repo.claim_submission(id));
    EXPECT_EQ(repo.load_attempt(id)->get("status")->as_text(), "submitting");
    EXPECT_TRUE(repo.release_submission(id));
    EXPECT_FALSE(repo.release_submission(id));
    EXPECT_TRUE(repo.claim_submission(id));
    EXPECT_FALSE(repo.claim_submission("no-such-attempt"));

    // The limit is compared with updated_at and includes it: a limit one second before the claim
    // leaves the claim alone, while a limit equal to the claim time releases it.
    const double claimed_at = updated_at(id);
    EXPECT_FALSE(repo.release_stale_submission(id, claimed_at - 1));
    EXPECT_EQ(repo.load_attempt(id)->get("status")->as_text(), "submitting");
    EXPECT_TRUE(repo.release_stale_submission(id, claimed_at));
    EXPECT_EQ(repo.load_attempt(id)->get("status")->as_text(), "in_progress");

    // An expired attempt can still be claimed, so work can be handed in after time has run out.
    // Only a final status such as auto_submitted closes it for good.
    repo.mark_status(id, "expired");
    EXPECT_TRUE(repo.claim_submission(id));
    repo.save_result(id, base::json::parse(R"({"score": 88.5})"), "auto_submitted");
    EXPECT_FALSE(repo.claim_submission(id));
    const Value stored = *repo.load_attempt(id);
    EXPECT_EQ(stored.get("status")->as_text(), "auto_submitted");
    EXPECT_DOUBLE_EQ(stored.get("result")->get("score")->as_float(), 88.5);
}

TEST_F(AttemptStore, ConcurrentClaimsFromTwoWindowsLetOnlyOneHandInRun)
{
    // Two hand-ins of one attempt race from their own threads and connections; each round exactly one wins.
    for (int round = 0; round < 10; ++round) {
        // The previous round ended as submitted, so this creates a new attempt each time instead
        // of resuming the old one.
        const std::string id = create("66", 60 + round);
        repo.mark_status(id, "in_progress");
        std::atomic<int> wins{0};
        std::vector<std::thread> windows;
        for (int w = 0; w < 2; ++w) {
            windows.emplace_back([&] {
                ExamRepositoryOptions options;
                options.path = dir / "mock_exam.db";
                // This recorder does nothing, so the threads never touch the fixture's vectors,
                // which have no lock of their own.
                options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
                // The store is a temporary and is gone after the condition, but the winner's
                // reservation stays with the process until the attempt is marked below.
                if (ExamRepository(options).claim_submission(id))
                    ++wins;
            });
        }
        // Both threads refer to id and wins of this round, so they must have finished before the
        // count is read and the round ends.
        for (std::thread& window : windows)
            window.join();
        EXPECT_EQ(wins.load(), 1) << round;
        // Ends the winner's reservation. Without it the next round would resume this attempt, and
        // TearDown would find its lock still held.
        repo.mark_status(id, "submitted");
    }
}

// The names are sorted because a directory is read in no fixed order, and callers compare whole
// lists. A folder that does not exist yields an empty list, the same as an empty one.
std::vector<std::string> lock_files(const std::filesystem::path& database)
{
    std::vector<std::string> names;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(database.string() + ".hand-in", none))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Repeats the store's naming rule: the first 32 hex digits of the id's SHA-256, then the
// extension. If the store names its locks differently, the tests that compare names have to
// follow.
std::string lock_name(const std::string& attempt_id)
{
    return base::sha256_hex(attempt_id).substr(0, 32) + ".lock";
}

// Every way a hand-in ends removes its lock file; a claim that finds its attempt ended (or missing) leaves none.
TEST_F(AttemptStore, AHandInThatEndsLeavesNoLockFile)
{
    // Each entry takes a claimed attempt and ends it. The last one releases and claims again
    // first, which shows that a file kept across a release still goes when the attempt finally
    // ends.
    const std::function<void(const std::string&)> ends[] = {
        [&](const std::string& id) { repo.save_result(id, Value::map(), "submitted"); },
        [&](const std::string& id) { repo.save_result(id, Value::map(), "auto_submitted"); },
        [&](const std::string& id) { repo.mark_status(id, "submitted"); },
        [&](const std::string& id) { repo.mark_status(id, "superseded"); },
        [&](const std::string& id) {
            ASSERT_TRUE(repo.release_submission(id));
            ASSERT_TRUE(repo.claim_submission(id));
            repo.save_result(id, Value::map(), "submitted");
        },
    };
    int round = 0;
    for (const auto& end : ends) {
        SCOPED_TRACE(round);
        // Each earlier attempt has ended by now, so every pass gets a new id and its own lock
        // name.
        const std::string id = create("66", 60 + ++round);
        ASSERT_TRUE(repo.claim_submission(id));
        // While the claim is held exactly one file is there, so the empty list after the end means
        // it was removed and not that it never existed.
        EXPECT_EQ(lock_files(dir / "mock_exam.db"), std::vector<std::string>{lock_name(id)});
        end(id);
        EXPECT_EQ(lock_files(dir / "mock_exam.db"), std::vector<std::string>{});
        EXPECT_FALSE(repo.claim_submission(id)); // a second hand-in after the end
        EXPECT_FALSE(repo.claim_submission("no-such-attempt"));
        EXPECT_EQ(lock_files(dir / "mock_exam.db"), std::vector<std::string>{});
    }
    // A reservation given back keeps its file: the attempt goes on.
    const std::string open = create("14");
    ASSERT_TRUE(repo.claim_submission(open));
    ASSERT_TRUE(repo.release_submission(open));
    EXPECT_EQ(lock_files(dir / "mock_exam.db"), std::vector<std::string>{lock_name(open)});
}

// The first store opened in a process removes the lock files that ended attempts left behind (a hand-in whose
// process ended before its file could go, or rows lost with a set-aside store), and keeps those of attempts that
// go on and every lock someone holds.
TEST_F(AttemptStore, TheFirstOpenRemovesTheLockFilesOfEndedAttempts)
{
    // The rows are written through a store in another folder and copied in, so that the copy's first open in
    // this process is the one that sweeps.
    const std::filesystem::path earlier_database = dir / "earlier" / "mock_exam.db";
    const std::filesystem::path database = dir / "later" / "mock_exam.db";
    std::vector<std::string> ids;
    std::filesystem::create_directories(earlier_database.parent_path());
    {
        ExamRepositoryOptions options;
        options.path = earlier_database;
        options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
        const ExamRepository earlier(options);
        // Four subjects are needed for four attempts, because one user has a single running
        // attempt per subject.
        for (const char* subject : {"14", "15", "65", "66"})
            ids.push_back(earlier.get_or_create_active("13812345678", subject, 600, {}).first.get("id")->as_text());
        earlier.mark_status(ids[0], "submitted");
        // Sets the status directly instead of claiming, so this store takes no lock and the test
        // decides below who holds which file.
        earlier.mark_status(ids[3], "submitting");
    }
    std::filesystem::copy(dir / "earlier", dir / "later", std::filesystem::copy_options::recursive);
    // ids[0] submitted, ids[1] and ids[2] in progress, ids[3] submitting; held elsewhere: ids[2], ids[3] and a
    // lock of an attempt the store does not hold.
    const std::filesystem::path folder = database.string() + ".hand-in";
    std::filesystem::create_directories(folder);
    // These locks stand for other holders and have to stay alive until the store has been opened
    // and the folder compared.
    std::vector<std::optional<platform::FileLock>> held;
    // Taking a lock creates its file. A lock that is not moved into held is dropped at the end of
    // the pass, which leaves a file that nobody holds.
    for (const std::string& id : {ids[0], ids[1], ids[2], ids[3], std::string("lost-1"), std::string("lost-2")}) {
        std::optional<platform::FileLock> lock = platform::FileLock::try_lock(folder / lock_name(id));
        ASSERT_TRUE(lock.has_value());
        if (id == ids[2] || id == ids[3] || id == "lost-2")
            held.push_back(std::move(lock));
    }
    // A directory among the lock files has to be passed over, neither removed nor a reason for the
    // opening to fail.
    std::filesystem::create_directory(folder / "not-a-lock");

    ExamRepositoryOptions options;
    options.path = database;
    options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
    const ExamRepository opened(options);
    // Two files are missing from this list: that of ids[0], which was submitted, and that of
    // lost-1, which no row knows. ids[1] has a free lock but stays because its attempt goes on;
    // lost-2 is just as unknown as lost-1 but stays because it is held.
    std::vector<std::string> kept = {lock_name(ids[1]), lock_name(ids[2]), lock_name(ids[3]), lock_name("lost-2"),
                                     "not-a-lock"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(lock_files(database), kept);
    held.clear();
}

// The clock stands still at first, so the growth of updated_at comes from the store adding a small
// step to the last value. Saving the index and the deadline each add one step; marks add none.
TEST_F(AttemptStore, UpdatedAtGrowsWithinOneClockReadingButNotForMarks)
{
    const std::string id = create();
    const double created = updated_at(id);
    repo.save_current_index(id, 3);
    const double first = updated_at(id);
    repo.save_deadline(id, kStart + 10);
    // Times near 1.7e9 s have a resolution of about 2.4e-7 s, so the steps are 0.00001 to within that.
    EXPECT_NEAR(first - created, 0.00001, 1e-6);
    EXPECT_NEAR(updated_at(id) - first, 0.00001, 1e-6);
    const double before_marks = updated_at(id);
    repo.save_mark(id, "q1", true);
    repo.save_mark(id, "q2", false); // unmarking an unmarked question changes nothing
    EXPECT_EQ(updated_at(id), before_marks);
    EXPECT_EQ(repo.load_marks(id), std::set<std::string>{"q1"});
    repo.save_mark(id, "q1", false);
    EXPECT_TRUE(repo.load_marks(id).empty());
    // A claim does not add the step: it only keeps the time from going back.
    EXPECT_TRUE(repo.claim_submission(id));
    // The clock still reads kStart while the row is already two steps later. The claim keeps the
    // later value instead of writing the clock's.
    EXPECT_EQ(updated_at(id), before_marks);
    clock += 5;
    repo.save_stage(id, "operation", 2);
    // Once the clock has passed the stored time it is used as it is, with no step added.
    EXPECT_DOUBLE_EQ(updated_at(id), kStart + 5);
    const Value stored = *repo.load_attempt(id);
    EXPECT_EQ(stored.get("current_index")->as_int64(), 3);
    EXPECT_EQ(stored.get("operation_index")->as_int64(), 2);
    EXPECT_EQ(stored.get("stage")->as_text(), "operation");
    EXPECT_TRUE(repo.release_submission(id));
}

TEST_F(AttemptStore, AnswersAreUpsertedAndReported)
{
    const std::string id = create("66");
    // Creating the attempt recorded a snapshot of its own; clearing it leaves one for each saved
    // answer.
    snapshots.clear();
    repo.save_answer(id, "q1", "A");
    repo.save_answer(id, "q1", "C");
    repo.save_answer(id, "q2", "B");
    // The second answer to q1 replaces the first, so two entries remain. The events are not
    // merged: three saves give three events, and the second carries C.
    EXPECT_EQ(base::json::dumps_canonical(repo.load_answers(id)), R"({"q1":"C","q2":"B"})");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].type, "answer");
    // The subject code is text in the store but a number in the event, which is why a code like ai
    // further down gives no event.
    EXPECT_EQ(base::json::dumps_canonical(events[1].payload),
              R"({"subject_id":66,"topic_source_id":"q1","user_result":"C"})");
    EXPECT_EQ(events[1].user, "13812345678");
    EXPECT_EQ(snapshots.size(), 3u);

    // An unknown attempt keeps the answer but gets no event and no attempt row.
    repo.save_answer("ghost", "q9", "D");
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(repo.load_answers("ghost").get("q9")->as_text(), "D");
    EXPECT_FALSE(repo.load_attempt("ghost"));
    // Non-numeric subject codes record no event.
    const std::string other = create("ai");
    repo.save_answer(other, "q1", "A");
    EXPECT_EQ(events.size(), 3u);
}

// Each call must throw before it touches the row, so the time and status read before the loop
// still hold after it. The same setters are then called with valid values to show that they do
// write.
TEST_F(AttemptStore, SavesCheckTheirArgumentsBeforeWriting)
{
    const std::string id = create();
    const Value list = Value::list();
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { repo.save_choice_status(id, "done"); }, "unsupported choice status: done"},
        {[&] { repo.save_operation_state(id, list); }, "operation state must be a dictionary"},
        {[&] { repo.save_metadata(id, list); }, "attempt metadata must be a dictionary"},
        {[&] { repo.save_paper_snapshot(id, list); }, "paper snapshot must be a dictionary"},
        {[&] { repo.save_result(id, list, "submitted"); }, "result must be a dictionary"},
        {[&] { repo.save_result(id, Value::map(), "in_progress"); }, "unsupported final status: in_progress"},
    };
    const double before = updated_at(id);
    for (const auto& [call, message] : cases) {
        try {
            call();
            // Reached only when the call did not throw.
            ADD_FAILURE() << message;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    EXPECT_EQ(updated_at(id), before);
    EXPECT_EQ(repo.load_attempt(id)->get("status")->as_text(), "in_progress");

    repo.save_metadata(id, base::json::parse(R"({"admission_no": "1163386350592016", "name": "张三"})"));
    repo.save_operation_state(id, base::json::parse(R"({"q2": {"prepared": true}})"));
    repo.save_choice_status(id, "submitted");
    const Value stored = *repo.load_attempt(id);
    EXPECT_EQ(stored.get("metadata")->get("name")->as_text(), "张三");
    EXPECT_TRUE(stored.get("operation_state")->get("q2")->get("prepared")->as_bool());
    EXPECT_EQ(stored.get("choice_status")->as_text(), "submitted");
    // Non-ASCII text is stored as itself.
    SQLite::Database db((dir / "mock_exam.db").string());
    EXPECT_NE(db.execAndGet("SELECT metadata_json FROM mock_exam_attempts").getString().find("张三"),
              std::string::npos);
}

TEST_F(AttemptStore, CorruptColumnsRaiseAttemptDataError)
{
    const std::string id = create();
    // Two kinds of damage for each sort of column: text that does not parse, and valid JSON of the
    // wrong type. The question list has messages of its own, while the others name the column.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"paper_json = '[]'", "考试存档字段 paper_json 类型无效"},
        {"result_json = '{'", "考试存档字段 result_json 已损坏"},
        {"question_ids_json = 'x'", "考试存档题号列表已损坏"},
        {"question_ids_json = '{}'", "考试存档题号列表类型无效"},
    };
    for (const auto& [assignment, message] : cases) {
        // Puts all three columns back to valid values first, so each pass has exactly one bad
        // column and the message can only come from that one.
        exec("UPDATE mock_exam_attempts SET paper_json = '{}', result_json = '{}', question_ids_json = '[]'");
        exec("UPDATE mock_exam_attempts SET " + assignment);
        try {
            repo.load_attempt(id);
            ADD_FAILURE() << assignment;
        } catch (const AttemptDataError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // An empty text is not treated as damage: it reads as an empty map, unlike the lone brace
    // above.
    exec("UPDATE mock_exam_attempts SET question_ids_json = '[]', metadata_json = ''");
    EXPECT_TRUE(repo.load_attempt(id)->get("metadata")->as_map().empty());
}

TEST(AttemptStoreSchema, OldTablesGainTheNewColumnsAndKeepTheirRows)
{
    testing::TempDir dir;
    {
        SQLite::Database db((dir / "mock_exam.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A table with nine columns and one row whose values are given by position, so 4 is the
        // current_index checked below.
        db.exec("CREATE TABLE mock_exam_attempts (id TEXT PRIMARY KEY, user_key TEXT NOT NULL, subject_code TEXT "
                "NOT NULL, started_at REAL NOT NULL, deadline_at REAL NOT NULL, status TEXT NOT NULL, "
                "current_index INTEGER NOT NULL DEFAULT 0, question_ids_json TEXT NOT NULL, updated_at REAL NOT "
                "NULL); INSERT INTO mock_exam_attempts VALUES ('old', 'u', '66', 1, 2, 'submitted', 4, '[\"a\"]', 3)");
    }
    ExamRepositoryOptions options;
    options.path = dir / "mock_exam.db";
    options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
    ExamRepository repo(options);
    const Value old = *repo.load_attempt("old");
    EXPECT_EQ(old.get("stage")->as_text(), "choice");
    EXPECT_EQ(old.get("choice_status")->as_text(), "not_started");
    EXPECT_EQ(old.get("current_index")->as_int64(), 4);
    EXPECT_TRUE(old.get("paper")->as_map().empty());
    SQLite::Database db((dir / "mock_exam.db").string());
    std::vector<std::string> columns;
    // Column 1 of each table_info row is the column name. The seven added columns follow the nine
    // old ones, because SQLite appends an added column at the end.
    SQLite::Statement info(db, "PRAGMA table_info(mock_exam_attempts)");
    while (info.executeStep())
        columns.push_back(info.getColumn(1).getString());
    const std::vector<std::string> expected = {"id", "user_key", "subject_code", "started_at", "deadline_at",
                                               "status", "current_index", "question_ids_json", "updated_at",
                                               "stage", "choice_status", "operation_index", "paper_json",
                                               "operation_state_json", "result_json", "metadata_json"};
    EXPECT_EQ(columns, expected);
}

// An empty phone counts as absent, so the email is taken, and it comes before the nickname. A null
// user falls back to local-user.
TEST(UserKey, FirstPresentIdentity)
{
    EXPECT_EQ(user_key_from_user(base::json::parse(R"({"phone": "", "email": "a@b.c", "nickname": "n"})")),
              "a@b.c");
    EXPECT_EQ(user_key_from_user(base::json::parse(R"({"nickname": "小明"})")), "小明");
    EXPECT_EQ(user_key_from_user(Value()), "local-user");
}

// Starts from an attempt in the choice stage and lays the entries of extra over it. They are
// applied last, so they replace fields of the same name, even the paper.
Value attempt_with(const char* paper, const char* extra = "{}")
{
    Value attempt = base::json::parse(R"({"id": "a1", "started_at": 100.0, "deadline_at": 1000.5, "stage": "choice",
        "current_index": 4, "operation_index": 0, "choice_status": "in_progress", "question_ids": []})");
    attempt.as_map().set("paper", base::json::parse(paper));
    const Value changes = base::json::parse(extra);
    for (const auto& entry : changes.as_map())
        attempt.as_map().set(entry.key, entry.value);
    return attempt;
}

TEST(ResumeSummary, LabelsLocationsAndCounts)
{
    const char* custom_v2 = R"({"schema_version": 2, "strategy": "custom", "selections": {"choice": 3},
        "questions": [{"exam_id": "c1", "section_code": "choice"}, {"exam_id": "c2", "section_code": "choice"},
                      {"exam_id": "o1", "section_code": "basic_operation", "section_title": "基本操作题",
                       "number": 21, "status": "pending"}]})";
    // Of these three only c1 counts as answered: c2 holds nothing but spaces, and o1 belongs to an
    // operation section.
    const Value answers = base::json::parse(R"({"c1": "A", "c2": "  ", "o1": "x"})");
    // The deadline is 1000.5, so 600.25 seconds are left and 600 are reported. The place shown is
    // current_index + 1, so index 4 becomes question 5.
    const ResumeSummary legacy = build_resume_summary(attempt_with(custom_v2), answers, 400.25);
    EXPECT_TRUE(legacy.legacy_pending);
    EXPECT_EQ(legacy.strategy, "custom");
    EXPECT_EQ(legacy.strategy_label, "旧版指定试卷");
    EXPECT_EQ(legacy.remaining_seconds, 600);
    EXPECT_FALSE(legacy.expired);
    EXPECT_EQ(legacy.answered_count, 1);
    EXPECT_EQ(legacy.current_location, "选择题（第5题）");
    EXPECT_EQ(legacy.selections.get("choice")->as_int64(), 3);
    EXPECT_DOUBLE_EQ(legacy.created_at, 100.0);

    std::string v3 = custom_v2;
    // The first match is the schema version, so this is the same paper as version 3. The pending
    // question stays in it, yet the attempt no longer counts as legacy and the label changes.
    v3.replace(v3.find("2,"), 2, "3,");
    // In the operation stage the place comes from the question's own section title and number, 21,
    // and not from operation_index + 1. The time 2000 lies past the deadline, so the remaining
    // seconds stop at 0 instead of going negative.
    const ResumeSummary current = build_resume_summary(
        attempt_with(v3.c_str(), R"({"stage": "operation", "choice_status": "submitted"})"), answers, 2000);
    EXPECT_FALSE(current.legacy_pending);
    EXPECT_EQ(current.strategy_label, "指定选题");
    EXPECT_EQ(current.current_location, "基本操作题（第21题）");
    EXPECT_TRUE(current.expired);
    EXPECT_EQ(current.remaining_seconds, 0);
    EXPECT_TRUE(current.choice_locked);

    // The paper lists no questions, so the summary has to manage with question_ids. Index 2 lies
    // beyond its two entries and is shown as slot 3, and the answer to a is counted although no
    // section is known for it. With no strategy in the paper the label is the random one.
    const ResumeSummary outside = build_resume_summary(
        attempt_with(R"({"questions": []})", R"({"stage": "operation", "operation_index": 2,
            "question_ids": ["a", "b"]})"),
        base::json::parse(R"({"a": "B"})"), 0);
    EXPECT_EQ(outside.current_location, "操作题（第3题位）");
    EXPECT_EQ(outside.strategy_label, "随机选题");
    EXPECT_EQ(outside.answered_count, 1);
}

} // namespace
} // namespace zedo::mock_exam
