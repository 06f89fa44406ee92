// Notes and usage heartbeats against the running local stand-in server (a real TLS server on 127.0.0.1 with a
// certificate authority made for this run): a note saved, changed on another device, resolved and previewed;
// an expired token; heartbeats from the real worker; and the exit drain against a server that does not answer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/json.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/desktop_usage.h"
#include "services/notes/notes_service.h"
#include "support/dev_server_process.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace zedo::services {
namespace {

using base::Value;
using namespace std::chrono_literals;

constexpr const char* kAccount = "13812345678";
const NoteKey kKey{"66", "simple_application", "py-7"};

class NotesIntegration : public ::testing::Test {
protected:
    testing::DevServerProcess server;
    testing::TempDir dir;
    std::shared_ptr<NotesClient> client = std::make_shared<NotesClient>(server.base_url(), server.opener());
    std::string token = sign_in(kAccount);
    std::mutex session_lock;
    NotesSession session{kAccount, token};
    NotesSessionProvider provider = [this] {
        std::lock_guard guard(session_lock);
        return session;
    };

    std::string sign_in(const std::string& phone)
    {
        client->send_sms(phone);
        return client->sms_login(phone, "246810").get("token")->as_text();
    }
    void set_session(NotesSession next)
    {
        std::lock_guard guard(session_lock);
        session = std::move(next);
    }
    Value server_note()
    {
        const Value notes = server.control("GET", "/_dev/notes").get("notes")->as_map().at(kAccount);
        return notes.as_map().at("66|simple_application|py-7");
    }
    Value heartbeats() { return *server.control("GET", "/_dev/usage").get("heartbeats"); }
    bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        return done();
    }
};

TEST_F(NotesIntegration, SaveConflictResolveAndPreview)
{
    auto store = std::make_shared<NotesStore>(dir / NOTES_DATABASE_FILE);
    NotesService service(store, client, provider);
    service.save_local(kAccount, kKey, "第一版");
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(server_note().get("content")->as_text(), "第一版");
    EXPECT_EQ(store->get_local(kAccount, kKey).status, "saved");

    // Another device saves a newer text; the local edit rests on the older revision.
    server.control("POST", "/_dev/notes",
                   Value(base::Map{{"phone", kAccount}, {"subject_code", "66"}, {"question_kind", "simple_application"},
                                   {"question_id", "py-7"}, {"content", "另一台电脑"}}));
    service.save_local(kAccount, kKey, "本机第二版");
    EXPECT_EQ(service.sync_once().status, "current");
    LocalNoteRecord record = store->get_local(kAccount, kKey);
    ASSERT_TRUE(record.conflict);
    EXPECT_EQ(record.remote_content, "另一台电脑");

    service.resolve_conflict(kAccount, kKey, "local");
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(server_note().get("content")->as_text(), "本机第二版");
    EXPECT_EQ(server_note().get("revision")->as_int64(), 3);

    // A fresh store on another machine sees the note through its preview and a fetch.
    auto other = std::make_shared<NotesStore>(dir / "other.sqlite3");
    NotesService second(other, client, provider);
    second.prefetch(kAccount, {kKey, NoteKey{"66", "simple_application", "py-8"}});
    second.request_note(kAccount, kKey);
    EXPECT_EQ(second.sync_once().processed, 2);
    EXPECT_EQ(other->get_preview(kAccount, kKey)->preview, "本机第二版");
    EXPECT_FALSE(other->get_preview(kAccount, NoteKey{"66", "simple_application", "py-8"})->has_note);
    EXPECT_EQ(other->get_local(kAccount, kKey).content, "本机第二版");
}

TEST_F(NotesIntegration, ExpiredTokenNeedsANewSignIn)
{
    auto store = std::make_shared<NotesStore>(dir / NOTES_DATABASE_FILE);
    NotesService service(store, client, provider);
    service.save_local(kAccount, kKey, "离线内容");
    server.expire_tokens(kAccount);
    EXPECT_EQ(service.sync_once().status, "auth_required");
    EXPECT_EQ(store->get_local(kAccount, kKey).status, "auth_required");
    set_session({kAccount, sign_in(kAccount)});
    EXPECT_EQ(service.sync_once().status, "current");
    EXPECT_EQ(server_note().get("content")->as_text(), "离线内容");
}

TEST_F(NotesIntegration, TheNotesWorkerSendsOnItsOwn)
{
    auto store = std::make_shared<NotesStore>(dir / NOTES_DATABASE_FILE);
    NotesService service(store, client, provider);
    service.start();
    service.save_local(kAccount, kKey, "后台发送");
    EXPECT_TRUE(wait_for([&] { return store->get_local(kAccount, kKey).status == "saved"; }));
    service.stop();
}

TEST_F(NotesIntegration, UsageWorkerSendsOnlineThenOfflineAtStop)
{
    auto usage = std::make_shared<DesktopUsageService>(provider, client, "1.2.57");
    usage->start();
    EXPECT_TRUE(wait_for([&] { return heartbeats().size() >= 1; }));
    usage->stop();
    EXPECT_TRUE(usage->wait_finished(std::chrono::steady_clock::now() + 10s));
    const Value beats = heartbeats();
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_EQ(beats.items()[0].get("state")->as_text(), "online");
    EXPECT_EQ(beats.items()[0].get("phone")->as_text(), kAccount);
    EXPECT_EQ(beats.items()[1].get("state")->as_text(), "offline");
    EXPECT_EQ(beats.items()[1].get("sequence")->as_int64(), 2);
    EXPECT_EQ(beats.items()[1].get("instance_id")->as_text(), beats.items()[0].get("instance_id")->as_text());
}

// The drain runs once per process, so this one test covers the first drain and a later call.
TEST_F(NotesIntegration, ExitDrainWaitsAtMostItsBudgetForAnUnansweringServer)
{
    server.set_fault(Value(base::Map{{"path", "/api/client/usage/heartbeat"}, {"delay_ms", 8000}}));
    // The service's own client, whose requests the drain cancels once the budget is spent.
    testing::set_test_env("KARVO_SYNC_API_BASE_URL", server.base_url());
    testing::set_test_env("KARVO_CA_FILE", server.ca_file().string());
    auto usage = std::make_shared<DesktopUsageService>(provider, nullptr, "1.2.57");
    usage->start();
    // The server logs the first heartbeat when it arrives, then holds that request unanswered.
    ASSERT_TRUE(wait_for([&] { return server.received("/api/client/usage/heartbeat"); }));
    const auto begun = std::chrono::steady_clock::now();
    drain_desktop_usage(1s);
    const auto spent = std::chrono::steady_clock::now() - begun;
    EXPECT_GE(spent, 1s);  // it gave the offline heartbeat its budget
    EXPECT_LT(spent, 7s);  // and did not wait for the server, which answers only after 8 s
    // The worker's thread ended before the drain returned (it let go of the service as it ended): none is left
    // running into the process's exit clean-up.
    EXPECT_EQ(usage.use_count(), 1);
    EXPECT_TRUE(usage->wait_finished(std::chrono::steady_clock::now())); // the cancelled request ended
    const auto again = std::chrono::steady_clock::now();
    drain_desktop_usage(30s); // a later drain returns at once instead of waiting out its budget
    EXPECT_LT(std::chrono::steady_clock::now() - again, 5s);
}

} // namespace
} // namespace zedo::services
