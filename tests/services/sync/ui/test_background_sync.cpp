// The once-per-start synchronisation pass on a real event loop: nothing at all while switched off, one pass on
// the "catalog-sync" thread after the delay, and a pass in flight cancelled and awaited when the root goes.

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "platform/https_client.h"
#include "services/sync/sync_service.h"
#include "services/sync/ui/background_sync.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"

namespace zedo::services::sync {
namespace {

// Runs the event loop in slices of up to 5 ms on the calling thread, because timers fire only
// while events are processed. The condition is asked once more at the end, so one that comes true
// right at the time limit still counts.
bool pump_until(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Waits, like a stalled transfer, until the request's cancel token is set.
class StallingOpener : public testing::ScriptedHttpsOpener {
public:
    // Set on the pass's thread and read on the test's thread, hence atomic.
    std::atomic<bool> waiting{false};
    platform::HttpResponse send(const platform::HttpRequest& request) override
    {
        waiting = true;
        while (!(request.cancel && request.cancel->cancelled())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw platform::HttpError(platform::HttpErrorKind::Cancelled, "cancelled");
    }
};

// Filled on the pass's thread while the test polls it, so the polling methods take the mutex.
struct Recorder {
    std::mutex mutex;
    int factory_calls = 0;
    std::string thread_name;
    std::vector<std::string> results;

    int calls()
    {
        std::lock_guard lock(mutex);
        return factory_calls;
    }
    std::size_t result_count()
    {
        std::lock_guard lock(mutex);
        return results.size();
    }
};

class BackgroundSyncTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    Recorder recorder;

    // The factory captures the fixture, so the pass must be over before the fixture goes. A `root`
    // local to the test body ensures this, as it is destroyed first.
    SyncServiceFactory factory(std::shared_ptr<platform::HttpsOpener> opener)
    {
        return [this, opener](std::shared_ptr<const platform::CancelToken> cancel) {
            std::lock_guard lock(recorder.mutex);
            ++recorder.factory_calls;
            char name[32] = {};
            // Asked inside the factory, so the name recorded is that of the thread which builds
            // the service.
            pthread_getname_np(pthread_self(), name, sizeof name);
            recorder.thread_name = name;
            SyncClientSettings client;
            client.base_url = "https://sync.test/";
            client.device_id = std::string(24, 'd');
            client.opener = opener;
            // Through the client this token reaches each request, where StallingOpener watches it.
            client.cancel = std::move(cancel);
            SyncServiceSettings settings;
            settings.destination = dir / "subject_catalog.synced.json";
            // The cache lives in its own folder, whose absence shows that no service was ever
            // built.
            return std::make_unique<SyncService>(std::make_unique<SyncClient>(client),
                                                 SyncCache::open(dir / "sync_data" / CACHE_FILE_NAME), settings);
        };
    }
    SyncResultObserver observer()
    {
        return [this](const SyncResult& result) {
            std::lock_guard lock(recorder.mutex);
            recorder.results.push_back(result.status + " " + result.error);
        };
    }
};

// Keeps only the pointer, so `value` must outlive the lookup; the tests pass string literals.
// Other variables read as unset.
platform::EnvLookup enabled_env(const char* value)
{
    return [value](const std::string& name) -> std::optional<std::string> {
        return name == "KARVO_SYNC_ENABLED" ? std::optional<std::string>(value) : std::nullopt;
    };
}

TEST_F(BackgroundSyncTest, SwitchedOffStartsNothing)
{
    QObject root;
    auto opener = std::make_shared<testing::ScriptedHttpsOpener>();
    // With no explicit choice the environment decides, and "0" means off. In the next call an
    // explicit false wins over "1" in the environment.
    start_background_sync(&root, factory(opener), std::nullopt, 0, observer(), enabled_env("0"));
    start_background_sync(&root, factory(opener), false, 0, observer(), enabled_env("1"));
    zedo::testing::run_timers_due_within(100); // a window past the zero delay: no pass may start in it
    EXPECT_EQ(recorder.calls(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "sync_data"));
}

TEST_F(BackgroundSyncTest, OnePassRunsOnItsOwnThreadAfterTheDelay)
{
    QObject root;
    auto opener = std::make_shared<testing::ScriptedHttpsOpener>();
    opener->answer = [](const platform::HttpRequest&) { return testing::ScriptedHttpsOpener::Reply{503, {}, ""}; };
    // The spaces around the 1 are deliberate: a padded value must still switch the pass on.
    start_background_sync(&root, factory(opener), std::nullopt, 30, observer(), enabled_env(" 1 "));
    EXPECT_EQ(recorder.calls(), 0);  // nothing before the event loop ran the timer
    ASSERT_TRUE(pump_until([this] { return recorder.result_count() == 1; }));
    EXPECT_EQ(recorder.calls(), 1);
    EXPECT_EQ(recorder.thread_name, "catalog-sync");
    // The 503 reply ends up in the result as an offline status, not as an exception.
    EXPECT_EQ(recorder.results.at(0), "offline sync service unavailable (503)");
}

TEST_F(BackgroundSyncTest, DestroyingTheRootCancelsAndAwaitsThePass)
{
    auto opener = std::make_shared<StallingOpener>();
    {
        QObject root;
        start_background_sync(&root, factory(opener), true, 0, observer());
        // Waits until the request is in flight. Destroying the root earlier could stop the pass
        // before it had anything to cancel.
        ASSERT_TRUE(pump_until([&] { return opener->waiting.load(); }));
    }
    // No events are processed between the end of the scope and this line, so the result can be
    // here only if destroying the root waited for the pass to finish.
    ASSERT_EQ(recorder.result_count(), 1u);
    EXPECT_EQ(recorder.results.at(0), "offline sync network unavailable: cancelled");
}

} // namespace
} // namespace zedo::services::sync
