// The usage heartbeat's cycles on a hand-driven clock: online and offline heartbeats with their sequence and
// activity, session changes, a refused token, work made stale in flight, and the switch.

#include <gtest/gtest.h>

#include "services/accounts/desktop_auth.h"
#include "services/accounts/desktop_usage.h"
#include "services/notes_fake_backend.h"

namespace zedo::services {
namespace {

using base::Value;

// The service reads the session and the time through callbacks into this fixture, so a test
// changes what the next cycle sees by calling sign_in or moving now. The tests call run_once
// themselves, and each call does one cycle and returns its outcome as a word.
class DesktopUsageTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::NotesFakeBackend backend{*opener};
    double now = 1000;
    // Taken by both the session callback and sign_in, so a session is not read while it is being
    // replaced.
    std::mutex session_lock;
    NotesSession session{"13800000001", "token-a"};
    std::shared_ptr<DesktopUsageService> service = std::make_shared<DesktopUsageService>(
        [this] {
            std::lock_guard guard(session_lock);
            return session;
        },
        std::make_shared<DesktopAuthClient>("https://usage.test/", opener), "1.2.57", [this] { return now; });

    void sign_in(NotesSession next)
    {
        std::lock_guard guard(session_lock);
        session = std::move(next);
    }
    const Value& beat(std::size_t index) { return backend.heartbeats.at(index); }
    // Gives a member as text so that one kind of comparison fits them all: true becomes "true" and
    // the number 1 becomes "1". The member must exist in the heartbeat.
    std::string field(std::size_t index, const char* name)
    {
        const Value* value = beat(index).get(name);
        if (value->is_text())
            return value->as_text();
        if (value->is_bool())
            return value->as_bool() ? "true" : "false";
        return std::to_string(value->as_int64());
    }
    // Counts requests, not heartbeats, so an index fits both lists only while each request was
    // also recorded as a heartbeat.
    std::string token_of(std::size_t index) { return opener->requests.at(index).bearer_token; }
};

TEST_F(DesktopUsageTest, SignInSendsAnActiveOnlineHeartbeatAtOnce)
{
    EXPECT_EQ(service->run_once(), "sent");
    ASSERT_EQ(backend.heartbeats.size(), 1u);
    EXPECT_EQ(field(0, "state"), "online");
    EXPECT_EQ(field(0, "sequence"), "1");
    // True without a call to mark_active: signing in counts as activity by itself.
    EXPECT_EQ(field(0, "active"), "true");
    EXPECT_EQ(field(0, "client_version"), "1.2.57");
    EXPECT_EQ(field(0, "instance_id").size(), 36u);
    EXPECT_EQ(token_of(0), "token-a");
}

TEST_F(DesktopUsageTest, ActivityCountsForFiveMinutesAndIsConsumed)
{
    // This cycle, at 1000, uses up the activity of the sign-in. The mark at 1000 still counts at
    // 1300; at 1601 it has been used, and the second mark, made at 1601, is 301 s old at 1902.
    service->run_once();
    service->mark_active();
    now += 300; // exactly 300 s later still counts
    service->run_once();
    now += 301;
    service->run_once(); // the activity was used up by the last heartbeat
    service->mark_active();
    now += 301;
    service->run_once();
    EXPECT_EQ(field(1, "active"), "true");
    EXPECT_EQ(field(2, "active"), "false");
    EXPECT_EQ(field(3, "active"), "false");
    EXPECT_EQ(field(3, "sequence"), "4");
}

TEST_F(DesktopUsageTest, SignOutAndAccountSwitchCloseTheInstance)
{
    service->run_once();
    const std::string first = field(0, "instance_id");
    sign_in({"13800000002", "token-b"});
    // One cycle sends two heartbeats here: offline for the old account, then online for the new
    // one.
    EXPECT_EQ(service->run_once(), "sent");
    ASSERT_EQ(backend.heartbeats.size(), 3u);
    EXPECT_EQ(field(1, "state"), "offline");
    EXPECT_EQ(field(1, "instance_id"), first);
    // The closing heartbeat continues the old instance's count, while the new instance starts
    // again at 1.
    EXPECT_EQ(field(1, "sequence"), "2");
    EXPECT_EQ(field(1, "active"), "false");
    EXPECT_EQ(token_of(1), "token-a"); // the old session's token closes the old instance
    EXPECT_EQ(field(2, "state"), "online");
    EXPECT_NE(field(2, "instance_id"), first);
    EXPECT_EQ(field(2, "sequence"), "1");

    sign_in({});
    // The result names the session state, although this cycle also sent the offline heartbeat for
    // the second account.
    EXPECT_EQ(service->run_once(), "signed_out");
    EXPECT_EQ(field(3, "state"), "offline");
    EXPECT_EQ(token_of(3), "token-b");
}

TEST_F(DesktopUsageTest, SigningOutBeforeAnyHeartbeatSendsNothing)
{
    // No heartbeat went out while the account was signed in, so there is no instance to close and
    // no offline notice is owed.
    service->session_changed();
    sign_in({});
    EXPECT_EQ(service->run_once(), "signed_out");
    EXPECT_TRUE(backend.heartbeats.empty());
    // A failing provider counts as signed out too.
    auto failing = std::make_shared<DesktopUsageService>([]() -> NotesSession { throw std::runtime_error("x"); },
                                                         std::make_shared<DesktopAuthClient>("https://u.test/", opener));
    EXPECT_EQ(failing->run_once(), "signed_out");
}

TEST_F(DesktopUsageTest, UnauthorizedPausesUntilTheTokenChanges)
{
    backend.unauthorized = 1;
    EXPECT_EQ(service->run_once(), "unauthorized");
    // With the refused token still in place the cycle only reports the pause, and user activity
    // does not lift it.
    EXPECT_EQ(service->run_once(), "paused");
    service->mark_active();
    EXPECT_EQ(service->run_once(), "paused");
    EXPECT_TRUE(backend.heartbeats.empty());
    // The account stays the same; a different token alone ends the pause.
    sign_in({"13800000001", "token-new"});
    EXPECT_EQ(service->run_once(), "sent");
    // The refused request left no heartbeat, so the lists cannot be matched by index and the last
    // request is read.
    EXPECT_EQ(token_of(opener->requests.size() - 1), "token-new");
}

TEST_F(DesktopUsageTest, AFailedHeartbeatIsOfflineAndNotReplayed)
{
    backend.unreachable = true;
    // Here "offline" is the cycle's result for a backend it could not reach, not the state sent in
    // a heartbeat.
    EXPECT_EQ(service->run_once(), "offline");
    backend.unreachable = false;
    EXPECT_EQ(service->run_once(), "sent");
    EXPECT_EQ(field(0, "sequence"), "2"); // the failed one was built and counted
    EXPECT_EQ(field(0, "active"), "false"); // its activity is not replayed
}

TEST_F(DesktopUsageTest, ASessionChangeInFlightMakesTheCycleStale)
{
    // The hook reports a session change while the request is under way, so its result belongs to
    // superseded work. It is cleared before the next cycle, which would otherwise turn stale the
    // same way.
    backend.before_reply = [this](const std::string&) { service->session_changed(); };
    EXPECT_EQ(service->run_once(), "stale");
    backend.before_reply = nullptr;
    EXPECT_EQ(service->run_once(), "sent");
}

TEST_F(DesktopUsageTest, StopRetiresTheLeaseAndReportsStopped)
{
    service->run_once();
    service->stop();
    EXPECT_EQ(service->run_once(), "stopped"); // the owed offline heartbeat goes first
    ASSERT_EQ(backend.heartbeats.size(), 2u);
    EXPECT_EQ(field(1, "state"), "offline");
    // The lease is already closed, so a further cycle sends nothing and the count stays at 2.
    EXPECT_EQ(service->run_once(), "stopped");
    EXPECT_EQ(backend.heartbeats.size(), 2u);
}

TEST(DesktopUsageSwitch, OnlyZeroSwitchesOff)
{
    // Only a 0, with or without spaces around it, switches the service off; unset, empty and even
    // "false" leave it on.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true}, {"1", true}, {"false", true}, {"", true}, {"0", false}, {" 0 ", false}};
    for (const auto& [value, enabled] : cases) {
        // Answers every name with the same value, so the test does not depend on the variable's
        // name.
        const platform::EnvLookup env = [value](const std::string&) { return value; };
        EXPECT_EQ(usage_enabled(env), enabled) << value.value_or("<unset>");
    }
}

} // namespace
} // namespace zedo::services
