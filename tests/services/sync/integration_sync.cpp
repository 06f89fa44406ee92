// Catalogue synchronisation against the running local stand-in server (a real TLS server on 127.0.0.1 with a
// certificate authority made for this run), through the application's default service: the first pass from a
// snapshot with its images and device learning events, the passes that follow (current, rewritten, incremental),
// the fall-backs to a snapshot, and failures that end the pass offline and keep the last good catalogue.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>

#include "base/file_read.h"
#include "base/json.h"
#include "services/sync/learning_events.h"
#include "services/sync/sync_service.h"
#include "shell/catalog_store.h"
#include "support/dev_server_process.h"

namespace zedo::services::sync {
namespace {

namespace fs = std::filesystem;
using base::Value;

Value json(const std::string& text)
{
    return base::json::parse(text);
}

class SyncIntegration : public ::testing::Test {
protected:
    // Server and folder are members, so each test begins with a server and a data folder of its
    // own, and the cursors it expects do not depend on other tests.
    testing::DevServerProcess server;
    testing::TempDir dir;
    std::string image_reference;

    void SetUp() override
    {
        std::ofstream(dir / "subject_catalog.json", std::ios::binary)
            << base::json::dumps_canonical(shell::default_catalog());
        // Has to come before `publish`, because `topic` writes this reference into every question
        // it makes.
        image_reference = server.control("POST", "/_dev/sync/asset", json(R"({"text": "PNG bytes"})"))
                              .get("reference")->as_text();
        publish({topic("t1", "路由器工作在哪一层")});
    }
    Value topic(const std::string& id, const std::string& title)
    {
        // The id and title are pasted into the JSON text without escaping, so they must not
        // contain quotes or backslashes. Subject 35 and class c1 have to match the ones `publish`
        // sends.
        return json(R"({"id": ")" + id + R"(", "subject_id": "35", "class_id": "c1", "title_image": ")" +
                    image_reference + R"(", "content_json": {"title": ")" + title + R"(", "correct_answers": ["B"],
                    "options": {"A": "物理层", "B": "网络层"}}})");
    }
    void publish(Value::Items topics, std::optional<int> cursor = std::nullopt)
    {
        Value body = json(R"({"subjects": [{"id": "35", "name": "三级网络技术"}],
                              "classes": [{"id": "c1", "subject_id": "35", "name": "路由与交换"}]})");
        body.as_map().set("topics", Value::list(std::move(topics)));
        // Without a cursor the server moves on by itself: the catalogue from `SetUp` is at 1, and
        // two more publishes bring it to 3. A given cursor overrides this and can also go
        // backwards.
        if (cursor) body.as_map().set("cursor", *cursor);
        server.control("POST", "/_dev/sync/catalog", body);
    }
    platform::EnvLookup env()
    {
        const std::string base = server.base_url();
        const std::string ca = server.ca_file().string();
        // The address and certificate path are captured by value, so the lookup stays usable after
        // this function returns. Names it does not know come back as unset.
        return [base, ca](const std::string& name) -> std::optional<std::string> {
            if (name == "KARVO_SYNC_API_BASE_URL") return base;
            if (name == "KARVO_CA_FILE") return ca;
            if (name == "KARVO_SYNC_ENABLED") return std::string("1");
            return std::nullopt;
        };
    }
    SyncResult pass()
    {
        // A new service for each pass, closed at the end, so every pass has to resume from what
        // the one before left on disk.
        std::unique_ptr<SyncService> service = create_default_service(DefaultSyncSetup{
            dir.path(), dir / "subject_catalog.json", synced(), shell::normalize_catalog, env(), nullptr});
        SyncResult result = service->sync_once();
        service->close();
        return result;
    }
    fs::path synced() { return dir / "subject_catalog.synced.json"; }
    // The titles of the synchronised network questions, in order.
    std::string titles()
    {
        // The limit is 2^24 bytes, 16 MiB.
        const Value catalog = json(base::read_file_limited(synced(), 1u << 24));
        const Value questions = *catalog.get("network_question_bank")->get("choice_questions");
        std::string text;
        for (const Value& question : questions.items()) {
            text += question.get("title")->as_text() + ";";
        }
        return text;
    }
    // The sync paths requested since the log was last cleared.
    std::string requested()
    {
        std::string text;
        const Value requests = server.requests();
        for (const Value& request : requests.items()) {
            const std::string path = request.get("path")->as_text();
            // The test's own control calls go to the same server and are left out. Each path is
            // followed by a space, which is why the expected strings end in one.
            if (!path.starts_with("/_dev/")) text += path + " ";
        }
        // Clearing the log here makes the next call report only the requests made since this one.
        server.control("DELETE", "/_dev/requests");
        return text;
    }
    std::string retry_errors()
    {
        // Opens the same cache file the service uses, so it is called between passes. Ordering by
        // id lists the notes in the order they were added.
        SyncCache cache = SyncCache::open(dir / SYNC_DATA_FOLDER / CACHE_FILE_NAME);
        SQLite::Statement notes(cache.connection(), "SELECT payload_json, attempts, last_error FROM sync_retry ORDER BY id");
        std::string text;
        while (notes.executeStep()) {
            text += notes.getColumn(0).getString() + " " + notes.getColumn(1).getString() + " " +
                    notes.getColumn(2).getString() + ";";
        }
        return text;
    }
};

TEST_F(SyncIntegration, FirstPassTakesTheSnapshotImagesAndEventsThenFollowsChanges)
{
    // Recorded before the first pass, so that pass has an event to deliver along with the
    // snapshot. An empty return would mean it was not recorded.
    const std::string event = record_event_safely(dir.path(), "answer", json(R"({"subject_id": 35, "user_result": "B"})"),
                                                  "13812345678", env());
    ASSERT_FALSE(event.empty());
    const SyncResult first = pass();
    EXPECT_EQ(first.status, "snapshot") << first.error;
    // One subject, one class and one topic.
    EXPECT_EQ(first.changed, 3);
    EXPECT_EQ(titles(), "路由器工作在哪一层;");
    // Cuts "uploads/sync/" off the server's reference, leaving the file name under which the
    // download is kept in assets/sync.
    const std::string image = image_reference.substr(std::string("uploads/sync/").size());
    EXPECT_EQ(base::read_file_limited(dir / "assets" / "sync" / image, 100), "PNG bytes");
    const Value catalog = json(base::read_file_limited(synced(), 1u << 24));
    // The catalogue points at the downloaded copy and no longer at the server's path.
    EXPECT_EQ(catalog.get("network_question_bank")->get("choice_questions")->items()[0].get("question_image")->as_text(),
              "assets/sync/" + image);
    EXPECT_EQ(base::json::dumps_canonical(*server.control("GET", "/_dev/sync").get("event_ids")), "[\"" + event + "\"]");
    EXPECT_FALSE(fs::exists(dir / SYNC_DATA_FOLDER / "snapshot.staging.json"));
    // Drops the first pass's requests, so the next expectation covers only the two passes below.
    requested();

    // Nothing changed: no entities are fetched; a deleted catalogue file is written again from the cache.
    EXPECT_EQ(pass().status, "current");
    fs::remove(synced());
    const SyncResult rewritten = pass();
    EXPECT_EQ(rewritten.status, "current");
    EXPECT_EQ(titles(), "路由器工作在哪一层;");
    // Two passes with two requests each. Neither asks for the snapshot, so the deleted file was
    // rebuilt from the cache.
    EXPECT_EQ(requested(), "/app/auth/guest /app/sync/manifest /app/auth/guest /app/sync/manifest ");

    // The first item has no operation and is taken as an insert or update; the second deletes t1.
    Value changes = json(R"({"items": [{"entity_type": "topic", "entity_id": "t2"},
                                       {"entity_type": "topic", "entity_id": "t1", "operation": "delete"}]})");
    changes.as_map()["items"].items()[0].as_map().set("payload", topic("t2", "交换机"));
    server.control("POST", "/_dev/sync/changes", changes);
    const SyncResult incremental = pass();
    EXPECT_EQ(incremental.status, "incremental") << incremental.error;
    EXPECT_EQ(incremental.changed, 2);
    // The snapshot was at cursor 1 and each of the two changes adds one.
    EXPECT_EQ(incremental.cursor, 3);
    EXPECT_EQ(titles(), "交换机;");
    EXPECT_EQ(requested(), "/app/auth/guest /app/sync/manifest /app/sync/changes ");
}

TEST_F(SyncIntegration, ExpiredCursorsAndCursorsAheadOfTheServiceFallBackToTheSnapshot)
{
    // The snapshot arrives gzip-encoded; the client expands it itself.
    server.set_fault(json(R"({"path": "/app/sync/snapshot", "gzip": true, "times": 1})"));
    const SyncResult first = pass();
    ASSERT_EQ(first.status, "snapshot") << first.error;
    // The fault was set for one use, so an empty list proves that the gzip answer was really
    // served.
    EXPECT_TRUE(server.control("GET", "/_dev/faults").get("faults")->items().empty());
    // Moves the service past the client's cursor, so the next pass has something to ask for, and
    // adds a class by which the new snapshot can be recognised.
    server.control("POST", "/_dev/sync/changes", json(R"({"items": [{"entity_type": "class", "entity_id": "c2",
        "payload": {"subject_id": "35", "name": "网络安全"}}]})"));
    server.control("POST", "/_dev/sync/expire", json("{}"));
    requested();
    const SyncResult expired = pass();
    EXPECT_EQ(expired.status, "snapshot") << expired.error;
    // Changes are requested first; the snapshot follows once that cursor turns out to have
    // expired.
    EXPECT_EQ(requested(), "/app/auth/guest /app/sync/manifest /app/sync/changes /app/sync/snapshot ");
    const Value points = *json(base::read_file_limited(synced(), 1u << 24)).get("network_question_bank")->get("knowledge_points");
    // The new class has no topics and is still listed, so the knowledge points do not depend on
    // questions using them.
    EXPECT_EQ(base::json::dumps_canonical(points), R"(["路由与交换","网络安全"])");
    // The service started again from a lower cursor: the cache is ahead of it.
    publish({topic("t9", "重新发布")}, 1);
    const SyncResult behind = pass();
    EXPECT_EQ(behind.status, "snapshot");
    // The cache had reached 2, and its cursor goes back to 1 with the new snapshot.
    EXPECT_EQ(behind.cursor, 1);
    EXPECT_EQ(titles(), "重新发布;");
}

TEST_F(SyncIntegration, FailuresEndThePassOfflineAndKeepTheLastGoodCatalogue)
{
    ASSERT_EQ(pass().status, "snapshot");
    // The exact bytes are kept, to be compared after every failure below has happened.
    const std::string good = base::read_file_limited(synced(), 1u << 24);
    server.set_fault(json(R"({"path": "/app/sync/manifest", "status": 429, "retry_after": 600, "times": 1})"));
    const SyncResult limited = pass();
    EXPECT_EQ(limited.status, "offline");
    EXPECT_EQ(limited.retry_after, 600);
    server.set_fault(json(R"({"path": "/app/sync/manifest", "status": 429, "retry_after": 2, "times": 1})"));
    // The server asked for 2 seconds, which is raised to 5; the 600 above was kept as it was.
    EXPECT_EQ(pass().retry_after, 5);
    server.set_fault(json(R"({"path": "/app/sync/snapshot", "status": 503, "times": 1})"));
    // New content is needed here: with an unchanged cursor the pass would end as current and never
    // request the snapshot that is set to fail.
    publish({topic("t5", "不会写入")});
    const SyncResult unavailable = pass();
    EXPECT_EQ(unavailable.error, "sync service unavailable (503)");
    // The service is already at 2, but the snapshot never arrived, so the client stays at 1.
    EXPECT_EQ(unavailable.cursor, 1);
    // An image whose bytes do not match its name fails the pass before the catalogue is written.
    image_reference = server.control("POST", "/_dev/sync/asset", json(R"({"text": "other", "corrupt": true})"))
                          .get("reference")->as_text();
    publish({topic("t6", "坏图")});
    EXPECT_EQ(pass().error, "asset hash does not match its filename");
    EXPECT_EQ(base::read_file_limited(synced(), 1u << 24), good);
    // One note per failed pass, each with a single attempt. The third still has cursor 1 because
    // its snapshot failed to arrive. The last has 3: the cache had taken the new snapshot before
    // the image failed, while the catalogue file stayed as it was. Failures without a wait of
    // their own get 5 seconds.
    EXPECT_EQ(retry_errors(), R"({"cursor":1,"retry_after_seconds":600} 1 sync API rate limited;)"
                              R"({"cursor":1,"retry_after_seconds":5} 1 sync API rate limited;)"
                              R"({"cursor":1,"retry_after_seconds":5} 1 sync service unavailable (503);)"
                              R"({"cursor":3,"retry_after_seconds":5} 1 asset hash does not match its filename;)");
}

TEST_F(SyncIntegration, UndeliveredEventsStayPendingWithTheirAttempt)
{
    const std::string event = record_event_safely(dir.path(), "progress", json("{}"), "", env());
    server.set_fault(json(R"({"path": "/app/sync/events", "status": 500, "times": 1})"));
    // Failing to deliver events does not fail the pass; the catalogue is still taken.
    ASSERT_EQ(pass().status, "snapshot");
    {
        // The block closes this connection and its statement before the next pass opens the same
        // file.
        SyncCache cache = SyncCache::open(dir / SYNC_DATA_FOLDER / CACHE_FILE_NAME);
        SQLite::Statement row(cache.connection(), "SELECT state, attempts, last_error FROM learning_outbox");
        ASSERT_TRUE(row.executeStep());
        EXPECT_EQ(row.getColumn(0).getString() + " " + row.getColumn(1).getString() + " " + row.getColumn(2).getString(),
                  "pending 1 sync service unavailable (500)");
    }
    // From here the server answers but refuses this one event id, unlike the 500 above, which left
    // the event pending for another attempt.
    server.control("POST", "/_dev/sync/events/refuse", Value(base::Map{{"event_ids", Value::list({event})}}));
    EXPECT_EQ(pass().status, "current");
    SyncCache cache = SyncCache::open(dir / SYNC_DATA_FOLDER / CACHE_FILE_NAME);
    // A refused event is out of the queue, so it is not sent again, but its row stays with the
    // reason.
    EXPECT_TRUE(pending_batch(cache, 10).empty());
    SQLite::Statement row(cache.connection(), "SELECT state, last_error FROM learning_outbox");
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString() + " " + row.getColumn(1).getString(), "quarantined refused");
}

} // namespace
} // namespace zedo::services::sync
