/*
 * Follows two answers from the click to the places where they are stored. The test prepares a
 * signed-in user and the switches for recording and synchronisation, answers one question first
 * right and then wrong, and deletes the page. It then reads back the learning outbox and the
 * synchronisation cache, which record the same answers in different shapes. The preparation has to
 * come before the page is built, since the page takes its user from it.
 */
#include "pages/choice/ui/page_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "base/hash.h"
#include "services/learning/learning_outbox.h"
#include "services/sync/learning_events.h"
#include "services/sync/sync_cache.h"
#include "services/sync_config.h"
#include "shell/user_store.h"
#include "support/control_events.h"
#include "ui_kit/ui/choice_option_card.h"

namespace zedo::pages {
namespace {

// Identifies the user in both stores: the outbox is queried with it as it is, the cache holds its
// hash.
constexpr const char* PHONE = "13800138000";

constexpr const char* BANK = R"({"choice_questions": [
    {"internal_id": 9001, "knowledge_point": "硬件", "title": "CPU", "correct_answers": "A", "score": 2,
     "options": {"A": "运算", "B": "存储"}}]})";

// A missing key or a value that is not text gives an empty string, so a malformed record fails the
// comparison with its expected text instead of dereferencing null.
std::string member(const base::Value& map, const char* key)
{
    const base::Value* value = map.get(key);
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// Every answer is one learning record of the practice session and, with synchronisation switched on, one device
// learning event with the bank letter and the internal id.
TEST(ChoicePageLearning, EveryAnswerIsRecordedInTheOutboxAndTheSyncCache)
{
    testing::ChoicePageFixture fixture;
    ::setenv("LOCALAPPDATA", (fixture.dir() / "data").string().c_str(), 1);
    ::setenv(std::string(services::SYNC_ENABLED_ENV).c_str(), "1", 1);
    shell::UserStore(fixture.dir() / "user_accounts.json")
        .cache_authenticated_user(base::json::parse(std::string(R"({"phone": ")") + PHONE + R"(", "nickname": "学"})"));
    services::_set_learning_runtime_enabled(true);

    shell::SubjectHomeShell* home = fixture.home("14", BANK);
    ChoicePageOptions options;
    options.random = testing::first_index; // options B, A
    auto* page = new ChoiceQuestionPage(*home, home->subject(), options);
    page->show();
    // Without this user the records would not be found below, so the test stops here rather than
    // fail later with a misleading count.
    ASSERT_EQ(page->user_phone(), PHONE);
    zedo::testing::click(page->option_cards()[1]); // bank A: right
    zedo::testing::click(page->option_cards()[0]); // bank B: wrong
    // Deleted before the outbox is read, so that the practice session is over and its finish
    // record can be expected.
    delete page;

    const std::vector<base::Value> records = services::LearningOutbox().pending(PHONE);
    // One start, two answers and one finish: answering the same question again adds a record and
    // does not replace the first.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(member(records[0], "event_type"), "start");
    EXPECT_EQ(member(records[1], "event_type"), "answer");
    EXPECT_EQ(member(records[3], "event_type"), "finish");
    const base::Value& right = records[1].get("questions")->items().at(0);
    EXPECT_EQ(member(right, "id"), "choice:9001");
    // The letter is the one from the bank; on screen this option stood second, as B.
    EXPECT_EQ(member(right, "answer"), "A");
    EXPECT_EQ(right.get("score")->as_float(), 2.0);
    EXPECT_EQ(right.get("max_score")->as_float(), 2.0);
    const base::Value& wrong = records[2].get("questions")->items().at(0);
    EXPECT_EQ(member(wrong, "answer"), "B");
    EXPECT_EQ(wrong.get("score")->as_float(), 0.0);

    const services::sync::SyncCache cache = services::sync::SyncCache::open(
        fixture.dir() / services::sync::SYNC_DATA_FOLDER / services::sync::CACHE_FILE_NAME);
    // The limit of 10 is well above the two events expected, so a surplus event would show up in
    // the count. The start and finish of the session produce none here.
    const std::vector<base::Value> events = services::sync::pending_batch(cache, 10);
    ASSERT_EQ(events.size(), 2u);
    // The cache keeps the user reference hashed; both events may share a time, so find the right answer's.
    EXPECT_EQ(member(events[0], "user_ref"), base::sha256_hex(PHONE));
    const auto right_event = std::find_if(events.begin(), events.end(), [](const base::Value& event) {
        return member(*event.get("payload"), "user_result") == "A";
    });
    ASSERT_NE(right_event, events.end());
    const base::Value& payload = *right_event->get("payload");
    EXPECT_EQ(member(payload, "topic_source_id"), "9001");
    EXPECT_TRUE(payload.get("is_correct")->as_bool());
    EXPECT_EQ(payload.get("subject_id")->small_int(), 14);
    delete home;
}

} // namespace
} // namespace zedo::pages
