/*
 * Drives the outbox through append_event, pending_batch, acknowledge and mark_attempt, and reads
 * rows back with plain SQL to check what was really stored. The fixture gives each test its own
 * temporary folder and cache, so counts depend on that test's events alone. The last test goes
 * without the fixture because record_event_safely works from a folder, and a passed-in environment
 * lookup decides whether it does anything.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "services/sync/learning_events.h"
#include "services/sync/sync_cache.h"
#include "support/temp_dir.h"

namespace zedo::services::sync {
namespace {

using base::Value;
using std::chrono::minutes;

const std::string kDevice = "windows-0123456789abcdef0123456789abcdef";

// The returned lookup keeps the pointer, not a copy of the text, so value must outlive it, as
// string literals do. A null value answers like an unset variable.
platform::EnvLookup sync_switch(const char* value)
{
    return [value](const std::string& name) -> std::optional<std::string> {
        if (name == "KARVO_SYNC_ENABLED" && value != nullptr) return std::string(value);
        return std::nullopt;
    };
}

Value answer()
{
    return Value(base::Map{{"topic_source_id", "35001"}, {"subject_id", 35}, {"user_result", "A"}, {"is_correct", true}});
}

class LearningEventsTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    SyncCache cache = SyncCache::open(dir / CACHE_FILE_NAME);

    // A column name cannot be bound as a parameter, so it is joined into the SQL and has to be a
    // literal from the test. An id without a row gives "missing".
    std::string column(const std::string& id, const char* name)
    {
        SQLite::Statement query(cache.connection(), std::string("SELECT ") + name + " FROM learning_outbox WHERE event_id = ?");
        query.bind(1, id);
        return query.executeStep() ? query.getColumn(0).getString() : "missing";
    }
    // Turns the outcome into text: the message of an EventValidationError, or "stored". Other
    // exceptions pass through and fail the test, so a database error is not mistaken for a
    // refusal.
    std::string refusal(std::string_view type, const Value& payload, std::string_view device = kDevice,
                        std::optional<Clock::time_point> when = std::nullopt)
    {
        try {
            append_event(cache, type, payload, device, "u", when);
        } catch (const EventValidationError& error) {
            return error.what();
        }
        return "stored";
    }
};

TEST_F(LearningEventsTest, EventsAreValidatedBeforeTheyAreStored)
{
    const Clock::time_point now = Clock::now();
    std::string large = std::string(MAX_PAYLOAD_BYTES - 8, 'x');  // {"a":"…"} is 8 bytes around the text
    EXPECT_EQ(refusal("answer", Value(base::Map{{"a", large}})), "stored");
    EXPECT_EQ(refusal("answer", Value(base::Map{{"a", large + "x"}})), "event payload is too large");
    EXPECT_EQ(refusal("answer", Value::list()), "event payload must be an object");
    EXPECT_EQ(refusal("note", answer()), "unsupported learning event type");
    EXPECT_EQ(refusal("answer", answer(), std::string(23, 'd')), "device id is invalid");
    EXPECT_EQ(refusal("answer", answer(), std::string(129, 'd')), "device id is invalid");
    EXPECT_EQ(refusal("answer", answer(), kDevice, now + minutes(6)), "event timestamp is in the future");
    // Six minutes ahead is refused above and 4:59 is accepted here, so the tolerance ends between
    // the two.
    EXPECT_EQ(refusal("study_time", answer(), kDevice, now + minutes(5) - std::chrono::seconds(1)), "stored");
    EXPECT_EQ(pending_batch(cache, 10).size(), 2u);
    const std::string id = append_event(cache, "answer", answer(), kDevice, "u", std::nullopt, std::nullopt, "fixed-id");
    // A reused id surfaces as a database error, not as an EventValidationError, so code that
    // catches just the latter will not handle it.
    EXPECT_THROW(append_event(cache, "answer", answer(), kDevice, "u", std::nullopt, std::nullopt, id), SQLite::Exception);
}

TEST_F(LearningEventsTest, UserReferencesAreStoredOnlyAsDigests)
{
    const std::string phone = append_event(cache, "answer", answer(), kDevice, "13812345678");
    const std::string anonymous = append_event(cache, "answer", answer(), kDevice, "");
    EXPECT_EQ(column(phone, "user_ref"), base::sha256_hex("13812345678"));
    EXPECT_EQ(column(anonymous, "user_ref"), base::sha256_hex("local-user"));
    // Either of the two events may come first; the fields checked here are alike in both.
    const Value sent = pending_batch(cache, 5).at(0);
    EXPECT_EQ(sent.get("schema_version")->as_int64(), 1);
    EXPECT_TRUE(sent.get("payload")->get("is_correct")->as_bool());
    EXPECT_EQ(sent.get("occurred_at")->as_text().size(), 20u);  // 2026-01-01T00:00:00Z
    EXPECT_EQ(column(phone, "payload_json"), R"({"is_correct":true,"subject_id":35,"topic_source_id":"35001","user_result":"A"})");
}

TEST_F(LearningEventsTest, AcknowledgementsSettleEachKindAndAttemptsTouchOnlyPending)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(append_event(cache, "progress", answer(), kDevice, "u"));
    // Event 0 is acknowledged, 1 is a duplicate, 2 and 3 are rejected and 4 stays pending. A
    // rejection without a code is stored as "rejected", a code of 150 characters is cut to 100,
    // and the entry that is not an object is skipped.
    acknowledge(cache, Value::list({ids[0]}), Value::list({ids[1]}),
                Value::list({Value(base::Map{{"event_id", ids[2]}}),
                             Value(base::Map{{"event_id", ids[3]}, {"code", std::string(150, 'c')}}), Value("stray")}));
    EXPECT_EQ(column(ids[0], "state"), "acknowledged");
    EXPECT_EQ(column(ids[1], "state"), "duplicate");
    EXPECT_EQ(column(ids[2], "state"), "quarantined");
    EXPECT_EQ(column(ids[2], "last_error"), "rejected");
    EXPECT_EQ(column(ids[3], "last_error"), std::string(100, 'c'));
    // The five ids are all passed, yet just the pending one changes. Its count of -3 is stored as
    // 0 and its error text is cut from 300 to 200 characters.
    mark_attempt(cache, ids, -3, "later", std::string(300, 'e'));
    EXPECT_EQ(column(ids[4], "attempts"), "0");
    EXPECT_EQ(column(ids[4], "last_error"), std::string(200, 'e'));
    EXPECT_EQ(column(ids[4], "next_attempt"), "later");
    EXPECT_EQ(column(ids[0], "last_error"), "");  // acknowledged events stay as they were
    EXPECT_EQ(pending_batch(cache, 500).size(), 1u);
}

TEST_F(LearningEventsTest, BatchesAreClampedAndOrdered)
{
    const Clock::time_point now = Clock::now();
    // One shared time for the 205 events leaves event_id to decide their order. Asking for 500
    // then returns 200, and asking for 0 still returns 1.
    for (int i = 0; i < 205; ++i) append_event(cache, "answer", answer(), kDevice, "u", std::nullopt, now);
    const std::vector<Value> batch = pending_batch(cache, 500);
    ASSERT_EQ(batch.size(), 200u);
    EXPECT_EQ(pending_batch(cache, 0).size(), 1u);
    for (std::size_t i = 1; i < batch.size(); ++i) {
        EXPECT_LE(batch[i - 1].get("event_id")->as_text(), batch[i].get("event_id")->as_text());  // one created_at
    }
}

TEST(LearningEventsSafely, SwitchedOffTouchesNothingAndFailuresGiveEmptyText)
{
    testing::TempDir dir;
    // Spaces around the value are ignored, as " 1 " below shows, but " 1x" and "true" do not
    // switch recording on.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "true", " 1x"}) {
        EXPECT_EQ(record_event_safely(dir.path(), "answer", answer(), "u", sync_switch(value)), "");
    }
    // This has to come before the switched-on calls, because recording an event creates the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir / SYNC_DATA_FOLDER));
    EXPECT_EQ(record_event_safely(dir.path(), "answer", Value::list(), "u", sync_switch(" 1 ")), "");
    const std::string id = record_event_safely(dir.path(), "answer", answer(), "u", sync_switch(" 1 "));
    EXPECT_EQ(id.size(), 36u);
    const std::string device = base::read_small_file(dir / SYNC_DATA_FOLDER / DEVICE_ID_FILE_NAME, 200).value_or("");
    EXPECT_TRUE(device.starts_with("windows-"));
    SyncCache cache = SyncCache::open(dir / SYNC_DATA_FOLDER / CACHE_FILE_NAME);
    ASSERT_EQ(pending_batch(cache, 10).size(), 1u);
    EXPECT_EQ(pending_batch(cache, 10)[0].get("device_id")->as_text(), device);
}

} // namespace
} // namespace zedo::services::sync
