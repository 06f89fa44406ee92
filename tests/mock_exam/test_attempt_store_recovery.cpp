// A mock-exam database that SQLite cannot use when the repository opens it: set aside unchanged, made afresh with
// the attempts that still read, usable for a new exam, and reported once with the file's name.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <mutex>

#include "mock_exam/attempt_store.h"
#include "services/store_recovery.h"
#include "support/damaged_store.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Shared by fill and attempts_that_read, so both cover the same users. With an 800-character title
// in each paper, the titles alone come to 96,000 characters, which gives partial damage room to
// spoil some attempts and spare others.
constexpr int kAttempts = 120;

// Each call builds a new repository over the same path. The clock is fixed and both recorders do
// nothing, so runs differ only in the state of the database file.
ExamRepository repository_at(const fs::path& path)
{
    ExamRepositoryOptions options;
    options.path = path;
    options.now = [] { return 1700000000.0; };
    options.event_recorder = [](const std::string&, const Value&, const std::string&) {};
    options.snapshot_recorder = [](const fs::path&, const std::string&) {};
    return ExamRepository(options);
}

// Adding 1000 keeps the suffix at four digits: user(0) is 13800001000 and user(119) is
// 13800001119, all of equal length and distinct.
std::string user(int i)
{
    return "1380000" + std::to_string(1000 + i);
}

// One attempt per user, each with a paper large enough that the attempts fill many pages.
void fill(const ExamRepository& repository)
{
    const Value paper(base::Map{{"title", std::string(800, 'p')}});
    for (int i = 0; i < kAttempts; ++i) {
        repository.get_or_create_active(user(i), "66", 7200, {"q1", "q2"}, paper);
    }
}

// Counts the users whose latest attempt still loads. One that loads with a shortened title is
// counted too, but fails the test through the expectation.
int attempts_that_read(const ExamRepository& repository)
{
    int found = 0;
    for (int i = 0; i < kAttempts; ++i) {
        if (const std::optional<Value> attempt = repository.load_latest_attempt(user(i), "66")) {
            EXPECT_EQ(attempt->get("paper")->get("title")->as_text().size(), 800u);
            ++found;
        }
    }
    return found;
}

TEST(AttemptStoreRecovery, ADamagedDatabaseIsSetAsideMadeAfreshAndReported)
{
    for (const zedo::testing::StoreDamageCase& damage : zedo::testing::store_damage_cases()) {
        SCOPED_TRACE(damage.name);
        const zedo::testing::TempDir dir;
        const fs::path path = dir / "mock_exam.db";
        // The repository is a temporary that ends with this statement, so it is gone before the
        // file is damaged on the next line.
        fill(repository_at(path));
        const std::string damaged = zedo::testing::damage_store(path, damage.damage, "idx_mock_exam_active");

        std::mutex mutex;
        std::vector<services::SetAsideStore> seen;
        // Must be installed before the reopening below, because the notice is expected as soon as
        // the constructor returns.
        services::set_store_notice_presenter([&](const services::SetAsideStore& notice) {
            const std::lock_guard lock(mutex);
            seen.push_back(notice);
        });
        const ExamRepository reopened = repository_at(path);
        ASSERT_TRUE(reopened.set_aside());
        const services::SetAsideStore& kept = *reopened.set_aside();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen.front().kept, kept.kept);
        EXPECT_EQ(kept.store, path);
        EXPECT_TRUE(kept.kept.filename().string().starts_with("mock_exam.db.corrupt-")) << kept.kept;
        EXPECT_EQ(zedo::testing::kept_store_content(kept.kept), damaged);
        EXPECT_NE(services::set_aside_message(kept).find(path.string()), std::string::npos);

        const int survivors = attempts_that_read(reopened);
        // rows_kept is the recovery's own count, while survivors is what the repository can really
        // load; the two have to agree in each case.
        switch (damage.survivors) {
        case zedo::testing::Survivors::None:
            EXPECT_EQ(kept.rows_kept, 0);
            EXPECT_EQ(survivors, 0);
            break;
        case zedo::testing::Survivors::Some:
            EXPECT_GT(survivors, 0);
            EXPECT_LT(survivors, kAttempts);
            EXPECT_EQ(survivors, kept.rows_kept);
            break;
        case zedo::testing::Survivors::All:
            EXPECT_EQ(survivors, kAttempts);
            EXPECT_EQ(kept.rows_kept, kAttempts);
            break;
        }
        // A new exam starts on the fresh database; opening it again finds nothing to set aside.
        const auto [created, resumed] = reopened.get_or_create_active("13899999999", "66", 7200, {"q1"});
        // The number 13899999999 lies outside the range of user(), so there is no earlier attempt
        // to resume, whatever survived.
        EXPECT_FALSE(resumed);
        EXPECT_TRUE(reopened.load_attempt(created.get("id")->as_text()));
        EXPECT_FALSE(repository_at(path).set_aside());
        EXPECT_EQ(seen.size(), 1u);
        // The presenter refers to this iteration's mutex and seen, so it is removed before they go
        // out of scope.
        services::set_store_notice_presenter({});
    }
}

} // namespace
} // namespace zedo::mock_exam
