// The notes service's passes against an in-process stand-in: queueing, sending, conflicts, refused tokens,
// wrong replies, session changes in flight and the retry schedule.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/text.h"
#include "services/notes/notes_service.h"
#include "services/notes_fake_backend.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

// Drives the notes service pass by pass against a fake backend that shares an opener with the
// client. Work enters through request_note, prefetch or save_local, sync_once carries it out, and
// the tests read the outcome from the store, the remaining queue and the backend's log of paths.
// The account the backend answers for must match the session's, otherwise a pass ends as
// auth_required. Only the back-off test starts the worker thread; the other fixture tests call
// sync_once themselves, so their passes are deterministic.
constexpr const char* kAccount = "13800000001";

NoteKey key(const std::string& id)
{
    return NoteKey{"66", "choice", id};
}

class NotesServiceTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::NotesFakeBackend backend{*opener};
    std::shared_ptr<NotesStore> store = std::make_shared<NotesStore>(dir / NOTES_DATABASE_FILE);
    NotesSession session{kAccount, "token-a"};
    std::mutex session_lock;
    // Declared last so that it is destroyed first, while the session and lock used by its callback
    // still exist. The callback takes the lock because the worker thread may ask for the session
    // while a test replaces it.
    NotesService service{store, std::make_shared<NotesClient>("https://notes.test/", opener), [this] {
                             std::lock_guard guard(session_lock);
                             return session;
                         }};

    // Changes only what the provider returns. The service is not told; it finds the new session
    // when it next asks.
    void sign_in(NotesSession next)
    {
        std::lock_guard guard(session_lock);
        session = std::move(next);
    }
    std::string status_of(const std::string& id) { return store->get_local(kAccount, key(id)).status; }
};

TEST_F(NotesServiceTest, RequestsAreQueuedOnceAndFetched)
{
    backend.notes["a"] = {"云端内容", 2};
    service.request_note(kAccount, key("a"));
    // The same note asked for twice makes one task, so the pass below sends a single fetch.
    service.request_note(kAccount, key("a"));
    EXPECT_EQ(status_of("a"), "syncing");
    EXPECT_EQ(service.queued_tasks().size(), 1u);
    const NotesSyncResult result = service.sync_once();
    EXPECT_EQ(result.status, "current");
    EXPECT_EQ(result.processed, 1);
    EXPECT_EQ(backend.count("/api/client/question-note"), 1);
    EXPECT_EQ(store->get_local(kAccount, key("a")).content, "云端内容");
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(backend.count("/api/client/me"), 1); // nothing to do: no request at all
}

TEST_F(NotesServiceTest, PrefetchGroupsIdsInRunsOf200)
{
    std::vector<NoteKey> keys;
    // These 450 ids split into runs of 200, 200 and 50. The repeated q0 is dropped, and the
    // basic_operation key needs a fourth task because a task holds one question kind.
    for (int i = 0; i < 450; ++i)
        keys.push_back(key(base::concat("q", std::to_string(i))));
    keys.push_back(key("q0"));
    keys.push_back(NoteKey{"66", "basic_operation", "q0"});
    service.prefetch(kAccount, keys);
    const std::vector<NotesTask> tasks = service.queued_tasks();
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].ids.size(), 200u);
    EXPECT_EQ(tasks[1].ids.size(), 200u);
    EXPECT_EQ(tasks[2].ids.size(), 50u);
    EXPECT_EQ(tasks[2].ids.back(), "q449");
    EXPECT_EQ(tasks[3].question_kind, "basic_operation");
    backend.notes["q7"] = {"seven", 1};
    // Counts tasks, not ids.
    EXPECT_EQ(service.sync_once().processed, 4);
    EXPECT_EQ(store->get_preview(kAccount, key("q7"))->preview, "seven");
    // An id without a note on the server still gets a preview row, with has_note false, so it can
    // be told apart from one not yet asked about.
    EXPECT_FALSE(store->get_preview(kAccount, key("q8"))->has_note);
}

TEST_F(NotesServiceTest, SignedOutKeepsTheQueue)
{
    // An empty session means signed out: the pass stops before any request and the task stays
    // queued.
    sign_in({});
    service.request_note(kAccount, key("a"));
    EXPECT_EQ(service.sync_once().status, "signed_out");
    EXPECT_EQ(service.queued_tasks().size(), 1u);
    EXPECT_TRUE(backend.paths.empty());
    // Tasks of another account wait for it.
    sign_in({"13800000002", "token-b"});
    // The backend must now answer as the second account, or the pass would end as auth_required
    // and not show that the first account's task is left waiting.
    backend.phone = "13800000002";
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(service.queued_tasks().size(), 1u);
}

TEST_F(NotesServiceTest, ConflictOnOneRowDoesNotStopTheNext)
{
    // The server is at revision 3 while the local edit was made without having seen it, which
    // brings about the conflict. Note b does not exist there yet, so saving it gives revision 1.
    backend.notes["a"] = {"他处修改", 3};
    service.save_local(kAccount, key("a"), "本地 a");
    service.save_local(kAccount, key("b"), "本地 b");
    const NotesSyncResult result = service.sync_once();
    EXPECT_EQ(result.status, "current");
    // The row in conflict counts as processed, just as the saved one does.
    EXPECT_EQ(result.processed, 2);
    const LocalNoteRecord a = store->get_local(kAccount, key("a"));
    EXPECT_TRUE(a.conflict);
    EXPECT_EQ(a.remote_content, "他处修改");
    const LocalNoteRecord b = store->get_local(kAccount, key("b"));
    EXPECT_EQ(b.status, "saved");
    EXPECT_EQ(b.revision, 1);
    // Keeping the local text sends it on the competing revision.
    service.resolve_conflict(kAccount, key("a"), "local");
    EXPECT_EQ(service.sync_once().processed, 1);
    EXPECT_EQ(backend.notes["a"].content, "本地 a");
    EXPECT_EQ(status_of("a"), "saved");
}

TEST_F(NotesServiceTest, AnotherPrincipalPausesUntilTheSessionChanges)
{
    // The token now belongs to somebody other than the session's account. The note must not be
    // sent under that identity, so the rows are marked and the service pauses.
    backend.phone = "13900000000";
    service.save_local(kAccount, key("a"), "x");
    EXPECT_EQ(service.sync_once().status, "auth_required");
    EXPECT_EQ(status_of("a"), "auth_required");
    const std::size_t requests = backend.paths.size();
    EXPECT_EQ(service.sync_once().status, "auth_required");
    EXPECT_EQ(backend.paths.size(), requests); // paused: nothing is asked
    service.request_note(kAccount, key("b"));
    // During the pause a new request shows auth_required straight away, and not syncing.
    EXPECT_EQ(status_of("b"), "auth_required");
    backend.phone = kAccount;
    // Account and token are the same as before, so the service could not notice a change by
    // itself; this call is what ends the pause.
    service.session_changed();
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(status_of("a"), "saved");
}

TEST_F(NotesServiceTest, RefusedTokenAndUnreachableServiceMarkTheRows)
{
    service.save_local(kAccount, key("a"), "x");
    service.request_note(kAccount, key("b"));
    backend.unauthorized = 1;
    EXPECT_EQ(service.sync_once().status, "auth_required");
    EXPECT_EQ(status_of("a"), "auth_required");
    // The refusal marks the row of the waiting fetch as well as the unsent edit, so neither goes
    // on showing as syncing.
    EXPECT_EQ(status_of("b"), "auth_required");
    EXPECT_EQ(service.queued_tasks().size(), 1u); // the fetch waits
    sign_in({kAccount, "token-new"});              // a new token ends the pause
    backend.unreachable = true;
    EXPECT_EQ(service.sync_once().status, "offline");
    EXPECT_EQ(status_of("a"), "offline");
    // The edit stays dirty while offline, which is what makes the later pass send it again.
    EXPECT_TRUE(store->get_local(kAccount, key("a")).dirty);
    backend.unreachable = false;
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(status_of("a"), "saved");
}

TEST_F(NotesServiceTest, ASaveReplyWithOtherContentIsAFailure)
{
    // A successful reply whose text differs from what was sent does not prove that the edit was
    // stored. The row must stay dirty and be tried again, not become saved.
    backend.save_reply_content = "不是发送的内容";
    service.save_local(kAccount, key("a"), "x");
    EXPECT_EQ(service.sync_once().status, "offline");
    EXPECT_EQ(status_of("a"), "offline");
    EXPECT_TRUE(store->get_local(kAccount, key("a")).dirty);
}

TEST_F(NotesServiceTest, ASessionChangeBetweenFetchAndMergeStoresNothing)
{
    backend.notes["a"] = {"A 的笔记", 1};
    service.request_note(kAccount, key("a"));
    // Runs while the request is in flight, so the service holds a valid note for a session that
    // has just been invalidated. It must drop the note and keep the task.
    backend.before_reply = [this](const std::string& path) {
        if (path == "/api/client/question-note")
            service.session_changed(); // same account and token, but invalidated while the reply is on its way
    };
    EXPECT_EQ(service.sync_once().status, "session_changed");
    EXPECT_FALSE(store->get_local(kAccount, key("a")).complete);
    EXPECT_EQ(service.queued_tasks().size(), 1u);
    // Left in place, the hook would invalidate the next pass in the same way.
    backend.before_reply = nullptr;
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(store->get_local(kAccount, key("a")).content, "A 的笔记");
}

TEST_F(NotesServiceTest, TheWorkerBacksOffAndASignInResetsIt)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    // When each pass began (its first request), so the schedule is judged by the worker's own times.
    std::mutex times_lock;
    std::vector<Clock::time_point> pass_times;
    // Called on the worker thread, hence the lock around the list that the test thread reads.
    backend.before_reply = [&](const std::string& path) {
        if (path == "/api/client/me") {
            std::lock_guard guard(times_lock);
            pass_times.push_back(Clock::now());
        }
    };
    auto pass_at = [&](std::size_t index) {
        std::lock_guard guard(times_lock);
        return pass_times.at(index);
    };
    // Makes each pass fail, so the waits grow as in notes_retry_delay: 2 s after the first
    // failure, 4 s after the second.
    backend.unreachable = true;
    service.save_local(kAccount, key("a"), "x");
    service.start();
    auto passes = [this] { return backend.count("/api/client/me"); };
    auto wait_for = [&](int count) {
        const auto until = Clock::now() + 15s;
        while (passes() < count && Clock::now() < until)
            std::this_thread::sleep_for(10ms);
        return passes() >= count;
    };
    ASSERT_TRUE(wait_for(1));
    service.save_local(kAccount, key("a"), "y"); // a wake inside the 2 s wait runs no pass
    ASSERT_TRUE(wait_for(2));
    EXPECT_GE(pass_at(1) - pass_at(0), 2s) << "the wake ran a pass inside the back-off";
    // Another account's sign-in resets the back-off (now 4 s): its pass runs at once.
    backend.phone = "13800000002";
    const Clock::time_point signed_in = Clock::now();
    // The new session must be in place before save_local wakes the worker, or that wake would
    // still find the old account and leave the back-off running.
    sign_in({"13800000002", "token-b"});
    service.save_local("13800000002", key("b"), "z");
    ASSERT_TRUE(wait_for(3));
    // The limit of 3 s lies below the 4 s wait then due, so a pass this early can only come from
    // the reset.
    EXPECT_LT(pass_at(2) - signed_in, 3s) << "the sign-in did not end the back-off";
    // The hook refers to local variables of this test, so the worker has to stop before the hook
    // is removed and they go out of scope.
    service.stop();
    backend.before_reply = nullptr;
}

TEST(NotesRetry, DelaysDoubleUpTo256Seconds)
{
    // The delay is 2 to the power of the failures, capped at 256: 0 gives 1 s, 3 gives 8 s, and
    // from 8 on it stays at 256 s.
    const std::vector<int> expected = {1, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256};
    for (int failures = 0; failures < static_cast<int>(expected.size()); ++failures) {
        EXPECT_EQ(notes_retry_delay(failures).count(), expected[static_cast<std::size_t>(failures)]) << failures;
    }
    // A count far beyond the width of an int shows that the doubling stops at the cap and does not
    // overflow.
    EXPECT_EQ(notes_retry_delay(1000).count(), 256);
}

} // namespace
} // namespace zedo::services
