/*
 * Checks how LoginFlow turns code sending and sign-in into state changes on a view while its
 * requests run elsewhere. The fixture tests replace the request starter: the flow hands over a
 * work and done pair, pending holds it, and finish() runs both when the test chooses. Most
 * LoginFlowWorker tests use the real worker thread instead and check that completions run on the
 * owner's side, through a scheduler or the flow's own queue, and that a late one cannot reach a
 * destroyed flow. RecordingView's event list is the common evidence, often cleared after the setup
 * steps so that only later events are compared.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/text.h"
#include "services/accounts/auth_client_error.h"
#include "services/accounts/login_flow.h"

namespace zedo::services {
namespace {

using base::Value;

Value map_of(std::initializer_list<base::MapEntry> entries)
{
    return Value(base::Map(entries));
}

// Records every call of the flow on its view, in order.
struct RecordingView : LoginView {
    std::vector<std::string> events;
    std::vector<Value> replies;

    void render_state(const LoginState& state) override
    {
        // The seconds are added only when the state has them, giving "state:code_countdown:3" but
        // plain "state:idle".
        events.push_back(base::concat("state:", state.name, state.seconds ? ":" : "", state.seconds ? std::to_string(*state.seconds) : ""));
    }
    void show_error(const std::string& message) override { events.push_back("error:" + message); }
    void login_succeeded(const Value& reply) override
    {
        events.push_back("succeeded");
        replies.push_back(reply);
    }
};

// Writes each call down with its arguments unchanged, so stray or kept spaces show in the
// comparison. The empty replies do not matter to the fixture tests, because finish() supplies the
// outcome itself.
struct RecordingClient : LoginClient {
    std::vector<std::string> calls;
    Value send_sms(const std::string& phone, const std::string& purpose) override
    {
        calls.push_back("send_sms " + phone + " " + purpose);
        return {};
    }
    Value sms_login(const std::string& phone, const std::string& code) override
    {
        calls.push_back("sms_login " + phone + " " + code);
        return {};
    }
    Value password_login(const std::string& phone, const std::string& password) override
    {
        calls.push_back("password_login " + phone + " " + password);
        return {};
    }
};

// Runs nothing by itself: the test decides when and with what outcome each request ends, so the clock of the
// flow is entirely in the test's hands (ticks and completions).
class LoginFlowTest : public ::testing::Test {
protected:
    struct Pending {
        std::function<Value()> work;
        std::function<void(LoginOutcome)> done;
    };

    // The flow gets the view by reference and its starter pushes into pending, so the flow is
    // declared last: it is built after them and destroyed before them. The empty third argument
    // means no scheduler is given.
    LoginFlowTest()
        : client(std::make_shared<RecordingClient>()),
          flow(client, view, {}, [this](std::function<Value()> work, std::function<void(LoginOutcome)> done) {
              pending.push_back({std::move(work), std::move(done)});
          })
    {
    }

    // Runs the oldest request's work against the recording client, then completes it with `outcome`.
    void finish(LoginOutcome outcome)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(pending.empty());
        // Taken off the queue before it runs, so a request started from within done would not be
        // mixed up with this one.
        Pending request = std::move(pending.front());
        pending.pop_front();
        // Run only so that the client records the call; its return value is dropped in favour of
        // the given outcome.
        request.work();
        request.done(std::move(outcome));
    }

    // An outcome is either a reply value or an exception pointer; this builds the second kind.
    void fail_with(const AuthClientError& error) { finish(std::make_exception_ptr(error)); }

    // Leaves the flow counting down from the given seconds with an empty event list, so a test
    // sees only the events of its own steps.
    void send_and_count_from(int seconds)
    {
        ASSERT_TRUE(flow.send_code(kPhone));
        finish(map_of({{"ok", true}, {"retryAfter", seconds}}));
        view.events.clear();
    }

    static constexpr const char* kPhone = "13812345678";
    RecordingView view;
    std::shared_ptr<RecordingClient> client;
    std::deque<Pending> pending;
    LoginFlow flow;
};

TEST_F(LoginFlowTest, PhoneNumbersAreCheckedBeforeAnyRequest)
{
    struct Case {
        const char* phone;
        bool accepted;
    };
    // White space around the number is trimmed, but spaces inside it are not. What remains must be
    // 11 plain digits; second digits 3, 5 and 9 pass here while 0, 1 and 2 fail. Two literals are
    // split in the middle because a hex escape would otherwise swallow the digits after it.
    const Case cases[] = {
        {"13812345678", true},       {"  19912345678\t", true},   {"\xE3\x80\x80" "15012345678", true},
        {"10812345678", false},      {"11812345678", false},       {"12812345678", false},
        {"1381234567", false},       {"138123456789", false},      {"", false},
        {"1381234567a", false},      {"\xEF\xBC\x91" "3812345678", false},  // a full-width 1 in front
        {"138 1234 5678", false},
    };
    for (const Case& c : cases) {
        RecordingView v;
        // Each case gets its own flow, since an accepted number leaves the flow busy. The starter
        // only adds an empty entry, which is enough to count requests.
        LoginFlow f(client, v, {}, [&](auto, auto) { pending.push_back({}); });
        pending.clear();
        EXPECT_EQ(f.send_code(c.phone), c.accepted) << c.phone;
        EXPECT_EQ(pending.size(), c.accepted ? 1u : 0u) << c.phone;
        if (!c.accepted) {
            // A refused number gives exactly one event, the error: no busy state is shown first.
            EXPECT_EQ(v.events, std::vector<std::string>{"error:" + std::string(INVALID_PHONE_MESSAGE)}) << c.phone;
            EXPECT_EQ(f.state().name, "idle");
        }
    }
    pending.clear();
}

TEST_F(LoginFlowTest, CountdownSecondsComeFromRetryAfter)
{
    struct Case {
        Value reply;
        std::optional<int> seconds;
    };
    // A missing member means 60 seconds, but a null one is malformed and gives no value. Numbers
    // lose their fraction and are raised to at least 1, so 45.9 gives 45 and -30 gives 1. Text
    // must hold a whole number once trimmed: " 30 " passes, "4.5" does not. A boolean, or a reply
    // that is not a map, gives no value either.
    const Case cases[] = {
        {map_of({{"ok", true}}), 60},
        {map_of({{"retryAfter", 45}}), 45},
        {map_of({{"retryAfter", 0}}), 1},
        {map_of({{"retryAfter", -30}}), 1},
        {map_of({{"retryAfter", "45"}}), 45},
        {map_of({{"retryAfter", " 30 "}}), 30},
        {map_of({{"retryAfter", 45.9}}), 45},
        {map_of({{"retryAfter", Value()}}), std::nullopt},
        {map_of({{"retryAfter", "soon"}}), std::nullopt},
        {map_of({{"retryAfter", "4.5"}}), std::nullopt},
        {map_of({{"retryAfter", true}}), std::nullopt},
        {Value::list({}), std::nullopt},
        {Value("retryAfter"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countdown_seconds(c.reply), c.seconds);
    }
}

TEST_F(LoginFlowTest, SentCodeCountsDownTickByTickToIdle)
{
    EXPECT_TRUE(flow.send_code(" 13812345678 "));
    EXPECT_EQ(flow.state().name, "sending_code");
    finish(map_of({{"ok", true}, {"retryAfter", 3}}));
    // The client gets the trimmed number, not the text as typed.
    EXPECT_EQ(client->calls, std::vector<std::string>{"send_sms 13812345678 login"});
    EXPECT_EQ(flow.state(), (LoginState{"code_countdown", 3}));
    EXPECT_TRUE(flow.tick_countdown());
    EXPECT_TRUE(flow.tick_countdown());
    // From 3, two ticks show 2 and 1, and this third one moves to idle. It still returns true
    // because it changed the state; the fourth finds no countdown, returns false and renders
    // nothing.
    EXPECT_TRUE(flow.tick_countdown());
    EXPECT_FALSE(flow.tick_countdown());
    EXPECT_EQ(view.events, (std::vector<std::string>{"state:sending_code", "state:code_countdown:3",
                                                     "state:code_countdown:2", "state:code_countdown:1",
                                                     "state:idle"}));
    EXPECT_TRUE(flow.send_code(kPhone));  // the countdown is over
}

// The dialog's one-second timer as a fake clock: it ticks the flow once a second while a countdown shows.
struct FakeClock {
    LoginFlow& flow;
    int ticks = 0;

    void advance(int seconds)
    {
        // Stops as soon as the countdown is over, so 90 seconds on a countdown of 60 make only 60
        // ticks.
        for (int i = 0; i < seconds && flow.state().name == "code_countdown"; ++i) {
            ticks += flow.tick_countdown() ? 1 : 0;
        }
    }
};

TEST_F(LoginFlowTest, CountdownFollowsTheClock)
{
    struct Case {
        Value retry_after;
        int elapsed;
        LoginState expected;
        bool may_send;
    };
    // The remaining time is the start value less the elapsed seconds, and reaching zero means
    // idle. The start value is normalised first: 2.9 becomes 2 and shows 1 after one tick, while 0
    // becomes 1 and is idle after one tick.
    const Case cases[] = {
        {Value(60), 0, {"code_countdown", 60}, false},   {Value(60), 59, {"code_countdown", 1}, false},
        {Value(60), 60, {"idle", std::nullopt}, true},    {Value(60), 90, {"idle", std::nullopt}, true},
        {Value("45"), 44, {"code_countdown", 1}, false}, {Value(0), 1, {"idle", std::nullopt}, true},
        {Value(2.9), 1, {"code_countdown", 1}, false},
    };
    for (const Case& c : cases) {
        RecordingView v;
        // Pushes into the fixture's queue so that finish() can complete requests of this local
        // flow too.
        LoginFlow f(client, v, {}, [&](auto work, auto done) { pending.push_back({work, done}); });
        ASSERT_TRUE(f.send_code(kPhone));
        finish(map_of({{"retryAfter", c.retry_after}}));
        FakeClock clock{f};
        clock.advance(c.elapsed);
        EXPECT_EQ(f.state(), c.expected) << c.elapsed;
        // Sending is allowed again only once the flow is idle; the last second of a countdown
        // still refuses.
        EXPECT_EQ(f.send_code(kPhone), c.may_send) << c.elapsed;
        // The send just above may have queued a request. Left there, it would be the one the next
        // case's finish() takes.
        pending.clear();
    }
}

TEST_F(LoginFlowTest, DuringCountdownNoNewCodeButSignInFallsBackToRemainingSeconds)
{
    send_and_count_from(21);
    EXPECT_TRUE(flow.tick_countdown());
    // A second code is refused without a request, yet the sign-in below is accepted during the
    // same countdown.
    EXPECT_FALSE(flow.send_code(kPhone));
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(flow.sms_login(kPhone, " 000000"));
    EXPECT_EQ(flow.state().name, "logging_in");
    // No tick came during the sign-in, so the flow goes back to the 20 seconds that were left and
    // not to idle.
    fail_with(AuthClientError("invalid_code", "验证码错误或已过期", 400));
    EXPECT_EQ(client->calls.back(), "sms_login 13812345678  000000");  // the code goes as given
    EXPECT_EQ(view.events, (std::vector<std::string>{"state:code_countdown:20", "state:logging_in",
                                                     "state:code_countdown:20", "error:验证码错误或已过期"}));
}

TEST_F(LoginFlowTest, FailuresFallBackToIdleWithTheRightMessage)
{
    struct Case {
        std::function<LoginOutcome()> outcome;
        std::string message;
        bool sign_in;
    };
    // An AuthClientError shows its own message. Any other exception, a send reply with an unusable
    // retryAfter and a sign-in reply that is not a map show the general message instead.
    const Case cases[] = {
        {[] { return std::make_exception_ptr(AuthClientError::network_error()); }, std::string(NETWORK_MESSAGE), false},
        {[] { return std::make_exception_ptr(AuthClientError("rate_limited", "请求过于频繁", 429)); }, "请求过于频繁", false},
        {[] { return std::make_exception_ptr(std::runtime_error("boom")); }, std::string(UNEXPECTED_ERROR_MESSAGE), false},
        {[] { return map_of({{"retryAfter", Value()}}); }, std::string(UNEXPECTED_ERROR_MESSAGE), false},
        {[] { return Value::list({}); }, std::string(UNEXPECTED_ERROR_MESSAGE), true},
        {[] { return std::make_exception_ptr(AuthClientError("invalid_credentials", "手机号或密码错误", 400)); },
         "手机号或密码错误", true},
    };
    for (const Case& c : cases) {
        view.events.clear();
        // The cases share one flow, so each can start only because the failure before it brought
        // the flow back to idle.
        ASSERT_TRUE(c.sign_in ? flow.password_login(kPhone, "pw") : flow.send_code(kPhone));
        finish(c.outcome());
        // The busy state, then idle, then the error: the state is always rendered before the
        // message in these cases.
        ASSERT_EQ(view.events.size(), 3u);
        EXPECT_EQ(view.events[1], "state:idle");
        EXPECT_EQ(view.events[2], "error:" + c.message);
        EXPECT_EQ(flow.countdown(), 0);  // a malformed send reply starts no countdown
    }
}

TEST_F(LoginFlowTest, SuccessIsFinalUntilRecovered)
{
    // Begins inside a countdown to show that success ends it: the later tick returns false
    // although 30 seconds were left.
    send_and_count_from(30);
    ASSERT_TRUE(flow.password_login(kPhone, " secret "));
    const Value reply = map_of({{"ok", true}, {"token", "t"}, {"user", map_of({{"phone", kPhone}})}});
    finish(reply);
    EXPECT_EQ(view.events, (std::vector<std::string>{"state:logging_in", "state:success", "succeeded"}));
    ASSERT_EQ(view.replies.size(), 1u);
    EXPECT_TRUE(base::strict_equal(view.replies[0], reply));
    // The password keeps its spaces, unlike the phone number, which is trimmed.
    EXPECT_EQ(client->calls.back(), "password_login 13812345678  secret ");
    EXPECT_FALSE(flow.send_code(kPhone));
    EXPECT_FALSE(flow.sms_login(kPhone, "1"));
    EXPECT_FALSE(flow.tick_countdown());
    // Leads to idle and not back to the old countdown, so a new code can be requested at once.
    EXPECT_TRUE(flow.recover_from_local_failure());
    EXPECT_EQ(flow.state().name, "idle");
    EXPECT_TRUE(flow.send_code(kPhone));
}

TEST_F(LoginFlowTest, ResultsAfterCloseAreDropped)
{
    ASSERT_TRUE(flow.sms_login(kPhone, "123456"));
    flow.close();
    view.events.clear();
    // Closing does not withdraw the request: its work still runs and its completion still arrives,
    // but the flow ignores it.
    finish(map_of({{"ok", true}, {"token", "t"}}));
    EXPECT_TRUE(view.events.empty());
    // A closed flow refuses every further step tried here and renders nothing while doing so.
    EXPECT_FALSE(flow.send_code(kPhone));
    EXPECT_FALSE(flow.tick_countdown());
    EXPECT_FALSE(flow.recover_from_local_failure());
    EXPECT_TRUE(view.events.empty());
}

TEST_F(LoginFlowTest, SecondClickWhileBusyStartsNothing)
{
    EXPECT_TRUE(flow.sms_login(kPhone, "123456"));
    EXPECT_FALSE(flow.sms_login(kPhone, "123456"));
    EXPECT_FALSE(flow.password_login(kPhone, "pw"));
    // Only the first click made a request; the refused ones did not even reach the starter.
    EXPECT_EQ(pending.size(), 1u);
}

// The built-in worker: a real thread runs the request and hands the completion to the view's queue.
TEST(LoginFlowWorker, CompletionArrivesThroughTheScheduler)
{
    struct SlowClient : RecordingClient {
        Value send_sms(const std::string&, const std::string&) override
        {
            return Value(base::Map{{"retryAfter", 5}});
        }
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::function<void()>> queue;
    // Called on the worker thread, which is why the queue is guarded and the waiting test is
    // woken.
    auto scheduler = [&](std::function<void()> callable) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(callable));
        ready.notify_one();
    };
    RecordingView view;
    LoginFlow flow(std::make_shared<SlowClient>(), view, scheduler);
    ASSERT_TRUE(flow.send_code("13812345678"));
    std::unique_lock lock(mutex);
    // The condition also covers a completion posted before the wait began. The time limit turns a
    // lost completion into a failed test instead of a hang.
    ASSERT_TRUE(ready.wait_for(lock, std::chrono::seconds(10), [&] { return !queue.empty(); }));
    EXPECT_EQ(flow.state().name, "sending_code");  // nothing happened on the worker thread
    auto callable = queue.front();
    // Released first, so the completion runs on this thread without holding the lock that the
    // scheduler needs.
    lock.unlock();
    callable();
    EXPECT_EQ(flow.state(), (LoginState{"code_countdown", 5}));
}

TEST(LoginFlowWorker, ResultForADestroyedFlowIsDropped)
{
    // Declared outside the inner scope because the worker may hand over its completion after the
    // flow is gone. A promise can be set only once, which fits the single request made here.
    std::promise<std::function<void()>> delivered;
    RecordingView view;
    {
        LoginFlow flow(std::make_shared<RecordingClient>(), view,
                       [&](std::function<void()> callable) { delivered.set_value(std::move(callable)); });
        ASSERT_TRUE(flow.send_code("13812345678"));
    }
    auto future = delivered.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Removes the event of the send itself, so anything found afterwards must come from the late
    // completion.
    view.events.clear();
    // The first pair of brackets takes the completion out of the future, the second runs it.
    future.get()();  // the window's queue runs the late completion after the flow is gone
    EXPECT_TRUE(view.events.empty());
}

// A view that also notes the thread of every call, to show that nothing reaches it from a worker.
struct ThreadRecordingView : RecordingView {
    std::vector<std::thread::id> threads;
    void render_state(const LoginState& state) override
    {
        threads.push_back(std::this_thread::get_id());
        // Passes on to the base so the event list is kept as well as the thread list.
        RecordingView::render_state(state);
    }
};

// Without a scheduler the real worker's completion waits in the flow's queue until the owner delivers it.
TEST(LoginFlowWorker, DefaultSchedulerQueuesTheCompletionForTheOwner)
{
    struct QuickClient : RecordingClient {
        Value send_sms(const std::string&, const std::string&) override { return Value(base::Map{{"retryAfter", 7}}); }
    };
    ThreadRecordingView view;
    LoginFlow flow(std::make_shared<QuickClient>(), view);
    // Before any request the queue is empty, so the number of completions delivered is 0.
    EXPECT_EQ(flow.deliver_completions(), 0u);
    ASSERT_TRUE(flow.send_code("13812345678"));
    // Waits for the worker's result and also delivers it on this thread, so the new state can be
    // read straight after.
    ASSERT_TRUE(flow.wait_for_completion(std::chrono::seconds(10)));
    EXPECT_EQ(flow.state(), (LoginState{"code_countdown", 7}));
    // Two renders are expected, the busy state and the countdown, both on the test's own thread.
    EXPECT_EQ(view.threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    EXPECT_FALSE(flow.wait_for_completion(std::chrono::milliseconds(1)));
}

// The flow is destroyed while its real worker is still inside the request; the late result reaches nothing.
TEST(LoginFlowWorker, FlowDestroyedMidRequestIsNeverTouched)
{
    // Puts the two threads in step: entered says the worker is inside the request, release lets it
    // return, and finished says the client has been destroyed.
    struct Signals {
        std::promise<void> entered;
        std::promise<void> release;
        std::promise<void> finished;
    };
    struct BlockingClient : RecordingClient {
        explicit BlockingClient(Signals& signals) : signals(signals) {}
        // Runs when the last owner lets go of the client, so it marks the point where neither the
        // flow nor the worker holds it.
        ~BlockingClient() override { signals.finished.set_value(); }
        Value send_sms(const std::string&, const std::string&) override
        {
            signals.entered.set_value();
            signals.release.get_future().wait();
            return Value(base::Map{{"retryAfter", 3}});
        }
        Signals& signals;
    };
    RecordingView view;
    // First round without a scheduler, where completions go to the flow's own queue; second round
    // with one that outlives the flow.
    for (bool with_scheduler : {false, true}) {
        SCOPED_TRACE(with_scheduler);
        Signals round;
        // Both futures are taken before the worker starts, as a promise gives out its future only
        // once.
        auto entered = round.entered.get_future();
        auto gone = round.finished.get_future();
        std::vector<std::function<void()>> posted;
        std::mutex mutex;
        LoginScheduler scheduler;
        if (with_scheduler) {
            scheduler = [&](std::function<void()> callable) {
                std::lock_guard lock(mutex);
                posted.push_back(std::move(callable));
            };
        }
        // The test keeps no pointer to the client, because one more owner here would hold back the
        // finished signal.
        auto flow = std::make_unique<LoginFlow>(std::make_shared<BlockingClient>(round), view, scheduler);
        ASSERT_TRUE(flow->send_code("13812345678"));
        ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // The worker is still blocked, since release is set only further down. A destructor that
        // waited for its worker would therefore hang here.
        flow.reset();
        view.events.clear();
        round.release.set_value();
        // After this wait the worker has let go of the client, and the completion must already
        // have been posted if there is a scheduler.
        ASSERT_EQ(gone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        std::lock_guard lock(mutex);
        for (auto& callable : posted) {
            callable();  // the event loop runs the late completion after the flow is gone
        }
        // A given scheduler still receives the late completion, which then has to do nothing;
        // without one there is nowhere for it to go.
        EXPECT_EQ(posted.size(), with_scheduler ? 1u : 0u);
        EXPECT_TRUE(view.events.empty());
    }
}

// A dialog that closes itself on success destroys the flow inside the delivery; nothing touches it after.
TEST(LoginFlowWorker, ViewMayDestroyTheFlowWhileCompletionsAreDelivered)
{
    struct TokenClient : RecordingClient {
        Value sms_login(const std::string&, const std::string&) override { return Value(base::Map{{"token", "t"}}); }
    };
    struct ClosingView : RecordingView {
        std::unique_ptr<LoginFlow> flow;
        void login_succeeded(const Value& reply) override
        {
            // The event is recorded before the flow is destroyed. The reply belongs to the caller,
            // so it is not used after the reset.
            RecordingView::login_succeeded(reply);
            flow.reset();
        }
    };
    ClosingView view;
    view.flow = std::make_unique<LoginFlow>(std::make_shared<TokenClient>(), view);
    // The owning pointer is cleared during the delivery, so the call is made through a plain
    // pointer. That pointer is dead once the wait returns.
    LoginFlow* flow = view.flow.get();
    ASSERT_TRUE(flow->sms_login("13812345678", "123456"));
    // Must still return true although the flow is destroyed inside the call, so nothing after the
    // delivery may read the flow's members.
    EXPECT_TRUE(flow->wait_for_completion(std::chrono::seconds(10)));
    EXPECT_EQ(view.flow, nullptr);
    EXPECT_EQ(view.events.back(), "succeeded");
}

// A request that cannot be started (no thread available) leaves the flow usable and tells the user.
TEST(LoginFlowWorker, RequestThatCannotStartLeavesTheFlowIdle)
{
    RecordingView view;
    // Captured by reference, so the same flow can be refused first and accepted later.
    bool refuse = true;
    LoginFlow flow(std::make_shared<RecordingClient>(), view, {}, [&](auto, auto) {
        if (refuse) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    });
    // The starter's exception does not escape: the call returns false, and the busy state already
    // shown is taken back to idle before the error appears.
    EXPECT_FALSE(flow.sms_login("13812345678", "123456"));
    EXPECT_EQ(view.events, (std::vector<std::string>{"state:logging_in", "state:idle",
                                                     "error:" + std::string(UNEXPECTED_ERROR_MESSAGE)}));
    refuse = false;
    // This time the starter accepts and does nothing more, so true means only that the request was
    // started.
    EXPECT_TRUE(flow.sms_login("13812345678", "123456"));
}

} // namespace
} // namespace zedo::services
