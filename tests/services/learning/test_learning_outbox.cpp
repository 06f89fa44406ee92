// The learning-record outbox on a real SQLite file, and the practice tracker that writes into it.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/ids.h"
#include "learning_fixture.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "services/learning/practice_tracker.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

using base::Value;

constexpr const char* kAccount = "13812345678";

// Turns the outcome into text that can be compared: the message of a ValueError, or "passed" when
// nothing was thrown. Other exceptions go through and fail the test.
std::string code_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const base::ValueError& error) {
        return error.what();
    }
    return "passed";
}

// The device id is a parameter so that a test can hand in a malformed one. Each call makes a new
// event id.
Value record(const std::string& device_id, const std::string& account = kAccount, Value::Items rows = {})
{
    const double now = learning_system_clock();
    return Value(base::Map{{"event_id", base::uuid4()},
                           {"session_id", "s"},
                           {"device_id", device_id},
                           {"account", account},
                           {"subject_code", "14"},
                           {"kind", "full_bank"},
                           {"event_type", "answer"},
                           {"occurred_at", now},
                           {"started_at", now},
                           {"questions", Value::list(std::move(rows))}});
}

// Keeps the order of the records, so comparing the result checks the sequence as well as the
// content.
std::vector<std::string> ids_of(const std::vector<Value>& records)
{
    std::vector<std::string> ids;
    for (const Value& r : records)
        ids.push_back(r.get("event_id")->as_text());
    return ids;
}

class OutboxTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // The folder "nested" does not exist yet, so opening the outbox has to create it. `dir` is
    // declared first and so outlives the outbox.
    std::shared_ptr<LearningOutbox> outbox = std::make_shared<LearningOutbox>(dir / "nested" / LEARNING_OUTBOX_FILE);

    long long count(const char* state) const { return outbox->state_counts().get(state)->as_int64(); }
};

TEST_F(OutboxTest, CreatesTheSchemaAndKeepsOneDeviceId)
{
    EXPECT_TRUE(is_canonical_uuid(outbox->device_id()));
    // A second object on the same file must find the stored id instead of making a new one.
    EXPECT_EQ(LearningOutbox(outbox->path()).device_id(), outbox->device_id());
    EXPECT_EQ(outbox->get_meta("device_id").as_text(), outbox->device_id());
    // The device id can be read like other metadata but not overwritten this way, since every
    // record carries it as its origin.
    EXPECT_THROW(outbox->set_meta("device_id", "other"), base::ValueError);
    SQLite::Database db(outbox->path().string());
    EXPECT_TRUE(db.tableExists("learning_queue"));
    EXPECT_TRUE(db.tableExists("learning_meta"));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name = 'learning_queue_pending'").getInt(), 1);
}

TEST_F(OutboxTest, AppendStoresOnceAndRefusesAConflictingBody)
{
    const Value item = record(outbox->device_id());
    const std::string id = outbox->append(item);
    // Appending the identical record again is no error: it returns the same id and adds no row, so
    // a caller may repeat an append whose outcome it does not know.
    EXPECT_EQ(outbox->append(item), id);
    EXPECT_EQ(count("pending"), 1);
    Value changed = item;
    // The event id stays the same while the body differs, which is the conflict that must not
    // overwrite the stored record.
    changed.as_map().set("subject_code", "15");
    EXPECT_EQ(code_of([&] { outbox->append(changed); }), "event_conflict");
    EXPECT_EQ(code_of([&] { outbox->append(record("bad device")); }), "invalid_identity");
    EXPECT_EQ(count("pending"), 1);
    // The stored body is the canonical text of the normalised record.
    SQLite::Database db(outbox->path().string());
    EXPECT_EQ(db.execAndGet("SELECT body FROM learning_queue").getString(), canonical(validate_event(item)));
}

TEST_F(OutboxTest, PendingIsPerAccountInInsertionOrderWithAClampedLimit)
{
    std::vector<std::string> mine;
    // The two accounts take turns, so the first fifty rows of the table would be a wrong answer;
    // the filter has to come before the limit.
    for (int i = 0; i < 60; ++i) {
        mine.push_back(outbox->append(record(outbox->device_id())));
        outbox->append(record(outbox->device_id(), "13900000000"));
    }
    // A limit of 500 is cut to 50 and one of 0 is raised to 1, while 7 is within the range and
    // kept.
    const std::vector<Value> batch = outbox->pending(kAccount, 500);
    EXPECT_EQ(ids_of(batch), std::vector<std::string>(mine.begin(), mine.begin() + 50));
    EXPECT_EQ(outbox->pending(kAccount, 0).size(), 1u);
    EXPECT_EQ(outbox->pending(kAccount, 7).size(), 7u);
}

TEST_F(OutboxTest, TheBodyBudgetBindsBeforeFiftyLargeRecords)
{
    const Value::Items rows = testing_learning::large_answer_rows();
    for (int i = 0; i < 50; ++i) {
        outbox->append(record(outbox->device_id(), kAccount, rows));
    }
    const std::vector<Value> batch = outbox->pending(kAccount);
    ASSERT_LT(batch.size(), 50u);
    std::size_t body = learning_request_json(Value(base::Map{{"events", Value::list(batch)}})).size();
    EXPECT_LE(body, MAX_BODY_BYTES - 64);
    Value::Items one_more = batch;
    // With the batch acknowledged, the first pending record is the one that had been left out.
    // `one_more` was copied before and still holds the whole batch.
    outbox->acknowledge(ids_of(batch));
    one_more.push_back(outbox->pending(kAccount, 1).at(0));
    // Adding that next record would pass the budget, give or take 16 bytes, so the batch was not
    // cut short without need.
    EXPECT_GT(learning_request_json(Value(base::Map{{"events", Value::list(one_more)}})).size() + 16,
              MAX_BODY_BYTES - 64);
}

TEST_F(OutboxTest, AcknowledgeMovesPendingRowsOnly)
{
    const std::string a = outbox->append(record(outbox->device_id()));
    const std::string b = outbox->append(record(outbox->device_id()));
    const std::string c = outbox->append(record(outbox->device_id()));
    // An unknown state name is refused, and the record stays pending for the next call.
    EXPECT_EQ(code_of([&] { outbox->acknowledge({a}, "done"); }), "invalid_acknowledgment");
    outbox->acknowledge({a});
    // `a` is already acknowledged and keeps that state; only `b` becomes rejected, which gives the
    // counts of one and one below.
    outbox->acknowledge({b, a}, "rejected");
    EXPECT_EQ(ids_of(outbox->pending(kAccount)), std::vector<std::string>{c});
    EXPECT_EQ(count("acknowledged"), 1);
    EXPECT_EQ(count("rejected"), 1);
    outbox->settle({c}, {});
    EXPECT_TRUE(outbox->pending(kAccount).empty());
}

TEST_F(OutboxTest, MetaValuesRoundTripAsJson)
{
    EXPECT_EQ(outbox->get_meta("missing", 7).as_int(), 7);
    outbox->set_meta("mock-cursor:x", Value::list({1.5, "id"}));
    EXPECT_EQ(canonical(outbox->get_meta("mock-cursor:x")), R"([1.5,"id"])");
    // Setting the key again replaces the stored value.
    outbox->set_meta("mock-cursor:x", Value::list({2.5, "id"}));
    EXPECT_EQ(canonical(outbox->get_meta("mock-cursor:x")), R"([2.5,"id"])");
}

TEST_F(OutboxTest, WriterAndUploaderThreadsShareTheFile)
{
    // A page writing while the uploader reads and marks, each at a brisk but human pace, meet only in SQLite's
    // locking: every record is stored and marked once. A busy machine may hold a commit's sync past the 1 s
    // time-out, which is the documented loss; an error that comes sooner means a lock was not waited for.
    using Clock = std::chrono::steady_clock;
    std::atomic<int> failures{0};
    std::mutex failure_lock;
    std::string first_failure;
    // Runs one operation until it succeeds; true when it failed without waiting out the time-out.
    auto run = [&](auto&& operation) {
        for (;;) {
            const Clock::time_point started = Clock::now();
            try {
                operation();
                return;
            } catch (const std::exception& error) {
                // With the 1-second time-out, an error within the first 900 ms means that the lock
                // was not waited for and counts as a failure. A later one is the expected loss,
                // and the operation is tried again.
                if (Clock::now() - started < LEARNING_BUSY_TIMEOUT * 9 / 10) {
                    const std::lock_guard guard(failure_lock);
                    // The lock keeps the text of the first failure whole, while the atomic counter
                    // lets the loop below look at it without locking.
                    if (failures++ == 0) {
                        first_failure = error.what();
                    }
                    return;
                }
            }
        }
    };
    std::jthread writer([&] {
        for (int i = 0; i < 300; ++i) {
            // Built outside the retried part, so every attempt appends the same event id and a
            // repeat cannot store the record twice.
            const Value item = record(outbox->device_id());
            run([&] { outbox->append(item); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int marked = 0;
    // Ends when 300 records are marked, at the first failure, or after 20,000 passes, so a lost
    // record cannot keep the test running forever.
    for (int pass = 0; marked < 300 && pass < 20000 && failures.load() == 0; ++pass) {
        std::vector<std::string> ids;
        // Reading and marking are retried separately. A record appended between them is not in
        // `ids` and waits for the next pass.
        run([&] { ids = ids_of(outbox->pending(kAccount)); });
        run([&] { outbox->acknowledge(ids); });
        marked += static_cast<int>(ids.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After the join the writer can no longer touch `first_failure`, so it is read without the
    // lock.
    writer.join();
    EXPECT_EQ(failures.load(), 0) << first_failure;
    EXPECT_EQ(count("acknowledged"), 300);
}

// A clock that stands still unless the test moves it.
struct ManualClock {
    // Shared, so the function handed to the tracker sees later changes of the time although it
    // holds its own copy of the pointer.
    std::shared_ptr<double> now = std::make_shared<double>(1700000000.0);
    LearningClock clock() const
    {
        return [now = now] { return *now; };
    }
};

TEST_F(OutboxTest, TrackerTimesStrictlyIncreaseAndFinishOnce)
{
    ManualClock clock;
    PracticeTracker tracker(outbox, kAccount, "14", "chapter", clock.clock(), 250000);
    // The 250,000 questions asked for are capped at 100,000.
    EXPECT_EQ(tracker.question_count(), 100000);
    const Value q(base::Map{{"id", 3}, {"section_code", "choice"}});
    tracker.answer(q, {.answer = "A", .correct = true});
    // The clock has not moved since the answer before, so a later time for this record can only
    // come from the tracker.
    tracker.answer(q, {.answer = "B", .correct = false});
    *clock.now += 42.7;
    tracker.answer(q, {.score = 2, .max_score = 5, .event_type = "score", .step_id = "step-1"});
    tracker.close();
    // The second close must not add another finish record, and an answer after closing gives
    // nothing.
    tracker.close();
    EXPECT_FALSE(tracker.answer(q).has_value());
    const std::vector<Value> records = outbox->pending(kAccount);
    // The start, three answers or scores, and one finish.
    ASSERT_EQ(records.size(), 5u);
    std::vector<std::string> types;
    for (const Value& r : records)
        types.push_back(r.get("event_type")->as_text());
    EXPECT_EQ(types, (std::vector<std::string>{"start", "answer", "answer", "score", "finish"}));
    EXPECT_DOUBLE_EQ(records[0].get("occurred_at")->as_float(), 1700000000.0);
    // 10 microseconds apart, within the resolution of a double near 1.7e9 seconds.
    EXPECT_NEAR(records[2].get("occurred_at")->as_float() - records[1].get("occurred_at")->as_float(), 0.00001, 1e-6);
    // The clock moved by 42.7 seconds; the fraction is dropped, not rounded up to 43.
    EXPECT_EQ(records[3].get("duration_seconds")->as_int(), 42);
    EXPECT_EQ(records[4].get("status")->as_text(), "completed");
    for (const Value& r : records) {
        EXPECT_EQ(r.get("session_id")->as_text(), tracker.session_id());
        EXPECT_EQ(r.get("kind")->as_text(), "chapter");
    }
    const Value& scored = records[3].get("questions")->items()[0];
    // The section code and the question's id are joined by a colon, and the number 3 becomes text.
    EXPECT_EQ(scored.get("id")->as_text(), "choice:3");
    // No answer text was given here, yet the scored question counts as answered.
    EXPECT_TRUE(scored.get("answered")->as_bool());
    EXPECT_EQ(scored.get("step_id")->as_text(), "step-1");
}

TEST(PracticeQuestionRow, IdentitySectionTitleAndCuts)
{
    // `internal_id` is passed over in favour of `id`, the section comes from `question_kind`, and
    // the prompt serves as the title. The texts of 250 and 600 characters are cut to 200 and 512.
    const Value question(base::Map{{"internal_id", ""},
                                   {"id", "Q-7"},
                                   {"number", "12"},
                                   {"question_kind", "wps"},
                                   {"prompt", std::string(250, 'p')}});
    const Value row = practice_question_row(question, {.answer = std::string(600, 'a')});
    EXPECT_EQ(row.get("id")->as_text(), "wps:Q-7");
    EXPECT_EQ(row.get("number")->as_int(), 12);
    EXPECT_EQ(row.get("title")->as_text().size(), 200u);
    EXPECT_EQ(row.get("answer")->as_text().size(), 512u);
    EXPECT_EQ(row.get("answered"), nullptr) << "an answer leaves `answered` to the contract";
    // With neither an id nor a section, the number identifies the question and the part before the
    // colon stays empty.
    const Value bare = practice_question_row(Value(base::Map{{"number", 4}}), {});
    EXPECT_EQ(bare.get("id")->as_text(), ":4");
}

} // namespace
} // namespace zedo::services
