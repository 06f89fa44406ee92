/*
 * Exercises work that runs off the UI thread and hands its result back through the Qt event loop,
 * along with the session restore started at application startup. A test starts the work, then
 * spins the event loop, since no callback can arrive until that loop runs. Callbacks write into
 * locals of the test, so many tests give them a token and wait for its release before checking
 * counts. Several cases destroy the receiving window at a chosen moment to show that a late result
 * is dropped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <future>
#include <memory>
#include <stdexcept>

#include "base/errors.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/async_dispatch.h"

namespace zedo::ui_kit {
namespace {

// The error type passed to run_tk_async as its template argument. Work may throw it directly, and
// other exceptions reach the callback converted to it.
class AuthClientError : public base::UserFacingError {
public:
    AuthClientError(std::string code, const std::string& message) : UserFacingError(std::move(code), message) {}
};

struct Delivery {
    int calls = 0;
    bool on_ui_thread = false;
    std::optional<int> result;
    std::optional<AuthClientError> error;
};

// A token that the test's callbacks hold. Once every copy is gone, no worker and no queued call can reach the
// test any more, so a "nothing more happened" check after that is final rather than a guess after a sleep.
struct CallbackToken {
    // Must be declared before watch: members are initialised in declaration order, and watch is
    // built from this pointer.
    std::shared_ptr<int> token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;

    /// Hands the token to a callback; the test keeps only the watch.
    std::shared_ptr<int> give() { return std::move(token); }
    /// Runs the event loop until every holder is gone.
    bool wait_released() const { return QTest::qWaitFor([this] { return watch.expired(); }, 10000); }
};

// Builds a callback that notes each call in delivery. It keeps a reference, so delivery must
// outlive the callback, and it keeps a copy of the token, so the token expires only after the
// callback and its copies are destroyed.
std::function<void(std::optional<int>, std::optional<AuthClientError>)> recorder(Delivery& delivery,
                                                                                  std::shared_ptr<int> token = {})
{
    return [&delivery, token](std::optional<int> result, std::optional<AuthClientError> error) {
        // Counted rather than flagged, so that a second delivery would show up as 2.
        ++delivery.calls;
        delivery.on_ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
        delivery.result = result;
        delivery.error = error;
    };
}

TEST(RunTkAsync, DeliversOneResultOnTheUiThread)
{
    QWidget window;
    Delivery delivery;
    CallbackToken token;
    run_tk_async<int, AuthClientError>(
        &window, [] { return 41 + 1; }, recorder(delivery, token.give()));
    EXPECT_EQ(delivery.calls, 0); // never synchronously
    ASSERT_TRUE(token.wait_released()); // the worker is done and nothing is queued any more
    EXPECT_EQ(delivery.calls, 1);
    EXPECT_TRUE(delivery.on_ui_thread);
    EXPECT_EQ(delivery.result, 42);
    EXPECT_FALSE(delivery.error);
    EXPECT_TRUE(window.findChildren<QObject*>().isEmpty()); // nothing is left behind on the window
}

TEST(RunTkAsync, ErrorsArriveAsAuthClientError)
{
    QWidget window;
    Delivery own;
    Delivery plain;
    run_tk_async<int, AuthClientError>(
        &window, []() -> int { throw AuthClientError("rate_limited", "请求过于频繁"); }, recorder(own));
    run_tk_async<int, AuthClientError>(
        &window, []() -> int { throw std::runtime_error("socket closed"); }, recorder(plain));
    // The two workers may finish in either order, so the wait covers both before any result is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.calls > 0 && plain.calls > 0; }, 20000));
    ASSERT_TRUE(own.error);
    // An error of the expected type keeps its own code.
    EXPECT_EQ(own.error->code(), "rate_limited");
    EXPECT_FALSE(own.result);
    ASSERT_TRUE(plain.error);
    // A foreign exception gets a general code and a general message; its own text, "socket
    // closed", is not passed on to the user.
    EXPECT_EQ(plain.error->code(), "client_error");
    EXPECT_STREQ(plain.error->what(), "操作失败，请稍后重试");
}

TEST(RunTkAsync, NeverCallsDoneAfterTheWindowIsDestroyed)
{
    std::promise<void> release;
    // The gate holds the worker back until the window is gone. A shared_future can be copied, so
    // the worker's lambda owns its own handle to it.
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> finished;
    auto finished_future = finished.get_future();
    Delivery delivery;
    CallbackToken token;
    auto* window = new QWidget;
    run_tk_async<int, AuthClientError>(
        window,
        [gate, &finished]() {
            gate.wait();
            finished.set_value();
            return 1;
        },
        recorder(delivery, token.give()));
    // The order matters: the window is deleted first and the gate opened second, so the worker is
    // certain to finish with no window to deliver to.
    delete window;
    release.set_value();
    // This only shows that the work is about to return. Its result is handled after that, which is
    // why the token is awaited as well.
    ASSERT_EQ(finished_future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_TRUE(token.wait_released()); // the worker handed its result over, or dropped it
    EXPECT_EQ(delivery.calls, 0);
}

TEST(RunTkAsync, ResultQueuedBeforeTheWindowGoesIsDropped)
{
    std::promise<void> posted;
    auto posted_future = posted.get_future();
    Delivery delivery;
    auto* window = new QWidget;
    // Opened here on the test's own thread while the window is alive; the worker thread below only
    // uses the channel.
    auto channel = DeliveryChannel::open(window);
    CallbackToken token;
    // The queued call takes its own copy of the token and the thread's copy dies with the thread.
    // After join the queued call is what keeps the token alive.
    std::thread([channel, &posted, held = token.give()] {
        channel->deliver([held] { FAIL() << "delivered to a destroyed window"; });
        posted.set_value();
    }).join();
    posted_future.wait();
    // Posting does not close the channel. The event loop has not run since the post, so the call
    // is still waiting.
    EXPECT_TRUE(channel->is_open());
    delete window; // the queued call is still pending in the event queue
    EXPECT_FALSE(channel->is_open());
    EXPECT_TRUE(token.wait_released()); // the queued call was thrown away without running
}

TEST(DeliveryChannel, TakesOnlyTheFirstCall)
{
    QWidget window;
    auto channel = DeliveryChannel::open(&window);
    int calls = 0;
    CallbackToken token;
    std::thread([channel, &calls, held = token.give()] {
        // The different steps tell the outcomes apart: 1 means only the first call ran, 10 only
        // the second, and 11 both.
        channel->deliver([&calls, held] { calls += 1; });
        channel->deliver([&calls, held] { calls += 10; });
    }).join();
    ASSERT_TRUE(token.wait_released());
    EXPECT_EQ(calls, 1);
}

TEST(RunTkAsync, AnExceptionFromDoneStaysInsideTheCall)
{
    QWidget window;
    bool called = false;
    run_tk_async<int, AuthClientError>(
        &window, [] { return 1; },
        [&called](std::optional<int>, std::optional<AuthClientError>) {
            // Set before the throw, as the wait below depends on it.
            called = true;
            throw std::runtime_error("handler failed");
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 20000));
    testing::run_timers_due_within(20); // the event loop keeps running
}

TEST(SessionRestore, StartsAtTheFirstIdleMomentAndCallsOneHandler)
{
    QWidget root;
    int authenticated = 0;
    int login_required = 0;
    std::string user;
    CallbackToken token;
    // The callbacks are, in order, the restore itself, the lookup of a cached user, the handler
    // for a signed-in user and the handler for a required login. Here the restore succeeds, so the
    // empty cached user does not matter.
    auto state = schedule_startup_session_restore<std::string>(
        &root, [] { return std::optional<std::string>("13800000000"); }, [] { return std::optional<std::string>(); },
        [&, held = token.give()](std::string restored) {
            ++authenticated;
            user = restored;
        },
        [&] { ++login_required; });
    // Scheduling alone starts nothing: the event loop has not run yet, so both flags are still
    // false.
    EXPECT_FALSE(state->started);
    EXPECT_FALSE(state->delivered);
    ASSERT_TRUE(token.wait_released()); // the restore ran and every queued call is done
    EXPECT_TRUE(state->started);
    EXPECT_EQ(authenticated, 1);
    EXPECT_EQ(login_required, 0);
    EXPECT_EQ(user, "13800000000");
}

TEST(SessionRestore, AFailedRestoreFallsBackToTheCachedUser)
{
    QWidget root;
    std::vector<std::string> calls;
    // The restore throws but a cached user exists, so the signed-in handler gets "cached".
    auto cached = schedule_startup_session_restore<std::string>(
        &root, []() -> std::optional<std::string> { throw std::runtime_error("vault unreadable"); },
        [] { return std::optional<std::string>("cached"); }, [&](std::string user) { calls.push_back("auth:" + user); },
        [&] { calls.push_back("login"); });
    // Both lookups throw, which must count as having no user and lead to the login handler, not to
    // an escaped exception.
    auto nobody = schedule_startup_session_restore<std::string>(
        &root, []() -> std::optional<std::string> { throw std::runtime_error("vault unreadable"); },
        []() -> std::optional<std::string> { throw std::runtime_error("cache unreadable"); },
        [&](std::string user) { calls.push_back("auth:" + user); }, [&] { calls.push_back("login"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return cached->delivered && nobody->delivered; }, 20000));
    // The two restores finish in no fixed order; sorting makes the comparison independent of it.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"auth:cached", "login"}));
}

TEST(SessionRestore, NothingHappensWhenTheRootGoesFirst)
{
    int handled = 0;
    CallbackToken token;
    auto* root = new QWidget;
    auto state = schedule_startup_session_restore<std::string>(
        root, [] { return std::optional<std::string>("x"); }, [] { return std::optional<std::string>(); },
        [&, held = token.give()](std::string) { ++handled; }, [&] { ++handled; });
    // Deleted before the event loop has had a chance to run the scheduled start.
    delete root;
    // The scheduled start went with the root: nothing can run any more.
    EXPECT_TRUE(token.wait_released());
    EXPECT_FALSE(state->started);
    // Both handlers raise the same counter, so a call to either one would show.
    EXPECT_EQ(handled, 0);
}

} // namespace
} // namespace zedo::ui_kit
