// The page hooks behind the runtime switch, one upload pass against scripted replies, and the uploader's
// schedule and stop.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "base/ids.h"
#include "base/json.h"
#include "services/accounts/desktop_auth.h"
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace zedo::services {
namespace {

using base::Value;
using std::chrono::milliseconds;

// The scripted account reply in ScriptedService spells out this same number, so the two must be
// changed together.
constexpr const char* kAccount = "13812345678";

// The hooks use the process's default outbox in the data folder, so each test gets a data folder of its own
// and starts with the hooks off and no outbox open (the environment is restored after each test).
class LearningHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::set_test_env("LOCALAPPDATA", m_dir.path().string());
        _reset_learning_runtime();
    }
    // Runs before m_dir is destroyed, so the default outbox is let go while its folder still
    // exists.
    void TearDown() override { _reset_learning_runtime(); }
    // Must follow the place where the default outbox is really created. The tests only check that
    // this file is absent, so an outdated path would let that check pass without proving anything.
    std::filesystem::path outbox_file() const { return m_dir / "KarvoZEDO" / LEARNING_OUTBOX_FILE; }

private:
    testing::TempDir m_dir;
};

std::vector<Value> pending_of(const std::string& account = kAccount)
{
    return default_outbox()->pending(account);
}

// Leaves question_kind unset, so its questions are recorded under the default prefix, as
// "choice:q1".
PracticePage page_of(std::string phone)
{
    PracticePage page;
    page.user_phone = std::move(phone);
    page.subject_code = "14";
    page.question_bank_size = 40;
    page.current_question = [] { return Value(base::Map{{"id", "q1"}, {"title", "题目"}}); };
    return page;
}

// Nothing may open the outbox before the runtime is enabled.
TEST_F(LearningHooks, DoNothingUntilEnabledAndWhenSwitchedOff)
{
    PracticePage page = page_of(kAccount);
    record_practice_answer(page, {});
    EXPECT_FALSE(page._learning_tracker);
    // Replaces the lookup of the setting and answers "0" whatever name is asked for. The start
    // then returns null and leaves the runtime disabled, so the second answer below must be
    // ignored like the first.
    auto off = [](const std::string&) { return std::optional<std::string>("0"); };
    EXPECT_EQ(start_learning_sync([] { return std::nullopt; }, nullptr, {}, off), nullptr);
    EXPECT_FALSE(learning_runtime_enabled());
    record_practice_answer(page, {});
    // Checked after both ignored answers: neither may create the file, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(outbox_file()));
    // An unset switch means on. Once set, only "1" counts as on, with surrounding spaces ignored,
    // so "true" and the empty string both switch recording off.
    for (const auto& [value, on] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {std::nullopt, true}, {"1", true}, {" 1 ", true}, {"0", false}, {"true", false}, {"", false}}) {
        EXPECT_EQ(learning_records_switched_on([&](const std::string&) { return value; }), on)
            << value.value_or("unset");
    }
}

TEST_F(LearningHooks, TrackPagesOfMobileAccounts)
{
    // Sets the flag without starting an uploader, so records stay pending and can be counted.
    _set_learning_runtime_enabled(true);
    // An account that is not a valid mobile number gets no tracker and no records, and the call
    // still returns normally to the page.
    PracticePage bad = page_of("12812345678");
    record_practice_answer(bad, {});
    EXPECT_FALSE(bad._learning_tracker);
    EXPECT_TRUE(pending_of("12812345678").empty());

    // With user_phone empty the account comes from home_user_phone. The class name makes the kind
    // "chapter", and question_kind becomes the prefix of the question id.
    PracticePage chapter = page_of("");
    chapter.home_user_phone = kAccount;
    chapter.class_name = "WpsChapterOfficePage";
    chapter.question_kind = "wps_word";
    // Tracking was never started on this page, so the first answer creates the tracker and a start
    // record is written ahead of the answer.
    record_practice_answer(chapter, {PracticeAnswer{.answer = "A", .correct = true}, std::nullopt});
    ASSERT_TRUE(chapter._learning_tracker);
    EXPECT_EQ(chapter._learning_tracker->kind(), "chapter");
    // A record the contract refuses (a score above its maximum) is lost and the page goes on.
    record_practice_answer(chapter, {PracticeAnswer{.score = 9, .max_score = 1, .event_type = "score"}, std::nullopt});
    // A question passed in is used instead of the page's current one, and its own question_kind
    // wins over the page's "wps_word", giving "choice:q2".
    const Value other(base::Map{{"id", "q2"}, {"question_kind", "choice"}});
    record_practice_answer(chapter, {PracticeAnswer{.answer = "B"}, other});
    // The second finish must add nothing. The total is then four: start, q1, q2 and one finish,
    // with the refused score missing.
    finish_practice_tracking(chapter);
    finish_practice_tracking(chapter);

    const std::vector<Value> records = pending_of();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].get("event_type")->as_text(), "start");
    EXPECT_EQ(records[0].get("question_count")->as_int(), 40);
    EXPECT_EQ(records[1].get("questions")->items()[0].get("id")->as_text(), "wps_word:q1");
    EXPECT_EQ(records[2].get("questions")->items()[0].get("id")->as_text(), "choice:q2");
    EXPECT_EQ(records[3].get("event_type")->as_text(), "finish");
    // Both pages write to the same outbox under the same account. Clearing these four leaves the
    // next page's start at index 0 and its answer at index 1.
    default_outbox()->acknowledge({records[0].get("event_id")->as_text(), records[1].get("event_id")->as_text(),
                                   records[2].get("event_id")->as_text(), records[3].get("event_id")->as_text()});

    PracticePage plain = page_of(kAccount);
    start_practice_tracking(plain);
    record_practice_answer(plain, {});
    EXPECT_EQ(plain._learning_tracker->kind(), "full_bank");
    EXPECT_EQ(pending_of()[1].get("questions")->items()[0].get("id")->as_text(), "choice:q1");
}

// The account service as scripted replies: GET me names the account, POST learning-events answers with
// what `reply` gives for the posted batch.
struct ScriptedService {
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    // Must be set before anything is posted, because calling an empty std::function throws. Tests
    // that expect no upload leave it empty.
    std::function<testing::ScriptedHttpsOpener::Reply(const Value& events)> reply;
    std::shared_ptr<DesktopAuthClient> client;
    int posts = 0;

    // The handler captures this, so the object must stay where it was built; a copy's opener would
    // still call into the original.
    ScriptedService()
    {
        opener->answer = [this](const platform::HttpRequest& request) -> testing::ScriptedHttpsOpener::Reply {
            // Account lookups are answered here and not counted, so posts counts uploads only.
            if (request.url.ends_with("/api/client/me")) {
                return {200, {}, R"({"ok":true,"user":{"phone":"13812345678"}})"};
            }
            ++posts;
            return reply(*base::json::parse(request.body).get("events"));
        };
        client = std::make_shared<DesktopAuthClient>("https://127.0.0.1:9/", opener);
    }
};

// Gives the ids from index from up to but not including to, as a JSON array that can be pasted
// into a reply. The range is cut off at the end of the batch, so a short batch is not read past
// its end.
std::string ids_json(const Value& events, std::size_t from, std::size_t to)
{
    Value::Items ids;
    for (std::size_t i = from; i < to && i < events.items().size(); ++i)
        ids.push_back(*events.items()[i].get("event_id"));
    return base::json::dumps_canonical(Value::list(ids));
}

// Member order matters: the outbox opens its file inside dir, so dir has to be created first and
// is destroyed last.
class SyncOnce : public ::testing::Test {
protected:
    testing::TempDir dir;
    LearningOutbox outbox{dir / LEARNING_OUTBOX_FILE};
    ScriptedService service;

    // Each record gets a new id, since replies name records by id. The clock is read once so that
    // start and occurrence are equal, which the contract allows.
    void add_records(int count)
    {
        for (int i = 0; i < count; ++i) {
            const double now = learning_system_clock();
            outbox.append(Value(base::Map{{"event_id", base::uuid4()},
                                          {"session_id", "s"},
                                          {"device_id", outbox.device_id()},
                                          {"account", kAccount},
                                          {"subject_code", "14"},
                                          {"kind", "full_bank"},
                                          {"event_type", "answer"},
                                          {"occurred_at", now},
                                          {"started_at", now}}));
        }
    }
    std::string status_of(const Value& result) const { return result.get("status")->as_text(); }
};

// A missing token and an empty one both count as signed out. With a token but nothing pending the
// result is "current", and no case posts anything.
TEST_F(SyncOnce, SignedOutAndCurrent)
{
    EXPECT_EQ(status_of(sync_once(outbox, *service.client, std::nullopt)), "signed_out");
    EXPECT_EQ(status_of(sync_once(outbox, *service.client, "")), "signed_out");
    EXPECT_EQ(status_of(sync_once(outbox, *service.client, "token")), "current");
    EXPECT_EQ(service.posts, 0);
}

TEST_F(SyncOnce, MarksAcceptedDuplicateAndRejectedAndLeavesTheUnnamedPending)
{
    add_records(5);
    // The reply covers four of the five records: 0 and 1 accepted, 2 duplicate, 3 rejected. Record
    // 4 is not named at all.
    service.reply = [](const Value& events) {
        return testing::ScriptedHttpsOpener::Reply{
            200,
            {},
            R"({"ok":true,"accepted":)" + ids_json(events, 0, 2) + R"(,"duplicate":)" + ids_json(events, 2, 3) +
                R"(,"rejected":[{"event_id":)" + base::json::dumps_canonical(*events.items()[3].get("event_id")) +
                R"(,"code":"invalid_score"}]})"};
    };
    const Value result = sync_once(outbox, *service.client, "token");
    // Processed is 2 + 1 + 1 = 4. Duplicates are stored as acknowledged because the service
    // already has them, which makes 3, and the unnamed record stays pending for a later pass.
    EXPECT_EQ(base::json::dumps_canonical(result), R"({"processed":4,"status":"uploaded"})");
    EXPECT_EQ(base::json::dumps_canonical(outbox.state_counts()), R"({"acknowledged":3,"pending":1,"rejected":1})");
}

TEST_F(SyncOnce, MalformedRepliesMarkNothing)
{
    add_records(3);
    using Body = std::function<std::string(const Value&)>;
    // Most of these bodies are valid JSON with one thing wrong. A reply has to be refused as a
    // whole: in "id twice" the first mention alone would be acceptable, yet it must not be marked.
    const std::vector<std::pair<const char*, Body>> replies = {
        {"id twice",
         [](const Value& e) {
             return R"({"ok":true,"accepted":)" + ids_json(e, 0, 1) + R"(,"duplicate":)" + ids_json(e, 0, 1) + "}";
         }},
        {"id outside the batch", [](const Value&) { return std::string(R"({"ok":true,"accepted":["x"]})"); }},
        {"accepted not a list", [](const Value&) { return std::string(R"({"ok":true,"accepted":"all"})"); }},
        {"rejected without id", [](const Value&) { return std::string(R"({"ok":true,"rejected":[{}]})"); }},
        {"ok is not true", [](const Value&) { return std::string(R"({"ok":1,"accepted":[]})"); }},
        {"server error", [](const Value&) { return std::string("<html>502</html>"); }},
    };
    // All rounds share one outbox. As nothing may be marked, the three records are still pending
    // for the next round, so a round that marked any would also upset those after it.
    for (const auto& [name, body] : replies) {
        service.reply = [&, body = body](const Value& events) {
            // Only the last case changes the status code. The others answer 200, so it must be the
            // body that gets them refused.
            return testing::ScriptedHttpsOpener::Reply{
                std::string(name) == "server error" ? 502 : 200, {}, body(events)};
        };
        EXPECT_EQ(status_of(sync_once(outbox, *service.client, "token")), "offline") << name;
        EXPECT_EQ(outbox.state_counts().get("pending")->as_int(), 3) << name;
    }
    // Here the request fails before there is any reply, and the result is the same "offline" as
    // for a bad reply.
    service.opener->fail_next(platform::HttpErrorKind::Connect);
    EXPECT_EQ(status_of(sync_once(outbox, *service.client, "token")), "offline");
}

TEST(UploaderSchedule, BackOffTable)
{
    // The index is the number of failures in a row. With none the delay is 3 seconds; from the
    // first failure it is 10 seconds and doubles each time. The sixth would give 320 and is held
    // at 300.
    const std::vector<long long> seconds = {3, 10, 20, 40, 80, 160, 300, 300, 300};
    for (int failures = 0; failures < static_cast<int>(seconds.size()); ++failures) {
        EXPECT_EQ(uploader_delay(failures), milliseconds(seconds[failures] * 1000)) << failures;
    }
    // A very long run of failures must still give the cap, which plain repeated doubling would
    // miss by overflowing.
    EXPECT_EQ(uploader_delay(1000), milliseconds(300000));
}

TEST(UploaderSchedule, FirstPassAfterThreeSecondsThenBackOffAndStop)
{
    testing::TempDir dir;
    auto outbox = std::make_shared<LearningOutbox>(dir / LEARNING_OUTBOX_FILE);
    ScriptedService service;
    // Every upload is refused, so the failure count rises on each pass and the waits follow the
    // back-off table.
    service.reply = [](const Value&) { return testing::ScriptedHttpsOpener::Reply{503, {}, "down"}; };
    outbox->append(Value(base::Map{{"event_id", base::uuid4()},
                                   {"session_id", "s"},
                                   {"device_id", outbox->device_id()},
                                   {"account", kAccount},
                                   {"subject_code", "14"},
                                   {"kind", "full_bank"},
                                   {"event_type", "answer"},
                                   {"occurred_at", learning_system_clock()},
                                   {"started_at", learning_system_clock()}}));
    // The observer is called from the uploader's thread while this test polls waits, so both sides
    // take this lock.
    std::mutex mutex;
    std::vector<milliseconds> waits;
    std::optional<std::chrono::steady_clock::time_point> first_pass;
    const auto started = std::chrono::steady_clock::now();
    LearningUploaderSettings settings;
    settings.outbox = outbox;
    settings.mock_database = dir / "absent.db";
    // Shrinks every delay to 1/500: 3 seconds become 6 ms and 300 seconds become 600 ms.
    settings.time_scale = 0.002;
    settings.observer = [&](const Value& result, milliseconds wait) {
        std::lock_guard lock(mutex);
        if (!first_pass)
            first_pass = std::chrono::steady_clock::now();
        EXPECT_EQ(result.get("status")->as_text(), "offline");
        waits.push_back(wait);
    };
    // Declared after everything the observer captures by reference, so it is destroyed before
    // those variables are.
    LearningUploader uploader([] { return std::optional<std::string>("token"); }, service.client, settings);
    while (true) {
        // Sleeps before taking the lock, so the observer is not kept out between polls.
        std::this_thread::sleep_for(milliseconds(20));
        std::lock_guard lock(mutex);
        if (waits.size() >= 7)
            break;
    }
    // The checks below read first_pass and waits without the lock, so the uploader has to be
    // stopped first.
    uploader.stop();
    // The start time was taken before the uploader was built, so the scaled first delay of 3000 ms
    // * 0.002 = 6 ms is a true lower bound.
    EXPECT_GE(*first_pass - started, milliseconds(6));
    // Each wait is the one chosen after a pass, so the list begins with one failure: 10 s * 0.002
    // = 20 ms. The last two are at the cap. The initial 3-second delay is not reported here.
    const std::vector<long long> expected = {20, 40, 80, 160, 320, 600, 600};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(waits[i], milliseconds(expected[i])) << i;
    // Seven or more failed uploads neither lose the record nor mark it rejected.
    EXPECT_EQ(outbox->state_counts().get("pending")->as_int(), 1);
}

// The time scale is left at its default, so the uploader is still in its first wait when it is
// stopped. A stop that sat out the wait would break the 500 ms limit.
TEST(UploaderSchedule, StopEndsALongWaitAtOnce)
{
    testing::TempDir dir;
    LearningUploaderSettings settings;
    settings.outbox = std::make_shared<LearningOutbox>(dir / LEARNING_OUTBOX_FILE);
    ScriptedService service;
    auto uploader = std::make_unique<LearningUploader>([] { return std::nullopt; }, service.client, settings);
    const auto before = std::chrono::steady_clock::now();
    uploader->stop();
    // Stopping twice is allowed, and the destructor still runs after both calls.
    uploader->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, milliseconds(500));
    // No pass reached the service: not even the account lookup was sent.
    EXPECT_TRUE(service.opener->requests.empty());
}

} // namespace
} // namespace zedo::services
