// Attempts written by the attempt store are read by the learning-record snapshots, which rely on its schema.

#include <gtest/gtest.h>

#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/mock_snapshots.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

constexpr const char* kAccount = "13812345678";

TEST(AttemptLearning, SnapshotsReadWhatTheStoreWrites)
{
    testing::TempDir dir;
    double clock = 1700000000.0;
    ExamRepositoryOptions options;
    options.path = dir / services::MOCK_EXAM_DATABASE_FILE;
    options.now = [&clock] { return clock; };
    // The recorder does nothing, so what reaches the outbox below comes from the explicit backfill
    // calls.
    options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
    const ExamRepository repo(options);
    // The exam_id values repeat the question ids given to get_or_create_active, one choice and one
    // operation question.
    const Value paper = base::json::parse(R"({"questions": [
        {"exam_id": "c1", "number": 1, "section_code": "choice", "max_score": 1,
         "payload": {"title": "选择", "correct_answers": ["B"]}},
        {"exam_id": "o1", "number": 2, "section_code": "basic_operation", "max_score": 5, "payload": {}}]})");
    const std::string id = repo.get_or_create_active(kAccount, "66", 3600, {"c1", "o1"}, paper).first
                               .get("id")->as_text();
    clock += 30;
    repo.save_answer(id, "c1", "B");

    const services::LearningOutbox outbox(dir / services::LEARNING_OUTBOX_FILE);
    // The attempt is still in progress here, with one answer saved, and already counts as one to
    // record.
    ASSERT_EQ(services::backfill_mock(outbox, kAccount, options.path), 1u);
    clock += 30;
    ASSERT_TRUE(repo.claim_submission(id));
    repo.save_result(id, base::json::parse(R"({"total_score": 1})"), "submitted");
    // The same attempt is taken up a second time because it has changed since the first backfill:
    // the clock moved on and a result was stored.
    ASSERT_EQ(services::backfill_mock(outbox, kAccount, options.path), 1u);
    const std::vector<Value> records = outbox.pending(kAccount);
    ASSERT_FALSE(records.empty());
    // The finish record has to come last among the pending ones, and its session id is the
    // attempt's own id, which ties it to the stored row.
    EXPECT_EQ(records.back().get("event_type")->as_text(), "finish");
    EXPECT_EQ(records.back().get("session_id")->as_text(), id);
}

} // namespace
} // namespace zedo::mock_exam
