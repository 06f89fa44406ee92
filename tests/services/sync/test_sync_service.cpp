// The pass's decisions on replies that the stand-in server never gives: acknowledgements naming foreign ids,
// change pages that do not advance or stop short, and a snapshot of another version.

#include <gtest/gtest.h>

#include "base/hash.h"
#include "base/json.h"
#include "services/sync/learning_events.h"
#include "services/sync/sync_service.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"

namespace zedo::services::sync {
namespace {

using base::Value;
using Reply = testing::ScriptedHttpsOpener::Reply;

const std::string kDevice = "windows-0123456789abcdef0123456789abcdef";
const std::string kDigest(64, 'e');

// Wraps the text in a successful envelope. It is pasted in unquoted, so it must itself be valid
// JSON.
Reply data(const std::string& json)
{
    return Reply{200, {}, R"({"code":0,"message":"ok","data":)" + json + "}"};
}

// snapshot_version stays 1 whatever the arguments, which the test of a differing snapshot relies
// on.
std::string manifest(int latest_cursor, const std::string& digest = kDigest, int bytes = 10)
{
    return R"({"catalog_version":1,"latest_cursor":)" + std::to_string(latest_cursor) +
           R"(,"snapshot_version":1,"snapshot_sha256":")" + digest + R"(","snapshot_bytes":)" + std::to_string(bytes) +
           R"(,"minimum_client_version":"1.0.0","server_time":"now"})";
}

class SyncServiceTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Shared with the client, so a test can still read the recorded requests after a pass.
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    std::map<std::string, Reply> replies; // by path without the query

    // Builds a service over the cache file in `dir`. A positive cursor first stores a small
    // snapshot at that position, so the pass goes on to ask for changes; with 0 the cache stays
    // empty and the pass fetches a snapshot.
    SyncService service(std::int64_t cursor)
    {
        // `replies` is looked up at each request, so a test may fill or change it after the
        // service is built. A path without an entry gets a 404.
        opener->answer = [this](const platform::HttpRequest& request) {
            const std::string path = request.url.substr(0, request.url.find('?'));
            const auto found = replies.find(path.substr(std::string("https://sync.test/").size() - 1));
            return found != replies.end() ? found->second : Reply{404, {}, ""};
        };
        SyncClientSettings client;
        client.base_url = "https://sync.test/";
        client.device_id = kDevice;
        client.token = "tok";
        client.opener = opener;
        SyncCache cache = SyncCache::open(dir / CACHE_FILE_NAME);
        if (cursor > 0) {
            cache.replace_snapshot(base::json::parse(R"({"subjects": [{"id": "35"}]})"), Value(cursor), kDigest);
        }
        SyncServiceSettings settings;
        settings.destination = dir / "subject_catalog.synced.json";
        settings.base_catalog_path = dir / "subject_catalog.json";
        settings.asset_root = dir / "assets";
        settings.normalize = [](const Value& raw) { return raw; };
        return SyncService(std::make_unique<SyncClient>(client), std::move(cache), settings);
    }
    bool requested(const std::string& path)
    {
        return std::any_of(opener->requests.begin(), opener->requests.end(),
                           [&](const platform::HttpRequest& r) { return r.url.find(path) != std::string::npos; });
    }
};

TEST(SyncRetryDelay, DoublesFromFiveSecondsUpToAnHour)
{
    // The delay is 5 seconds doubled once per attempt: attempt 6 gives 5 * 64 = 320. Attempt 10
    // would give 5120 and is held at 3600, and a negative attempt counts as 0.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {-3, 5}, {0, 5}, {1, 10}, {6, 320}, {9, 2560}, {10, 3600}, {40, 3600}};
    for (const auto& [attempt, seconds] : cases) {
        EXPECT_EQ(retry_delay(attempt), seconds) << attempt;
    }
}

TEST_F(SyncServiceTest, AnAcknowledgementWithForeignIdsEndsThePassBeforeTheManifest)
{
    SyncService sync = service(0);
    const std::string id = append_event(sync.cache(), "answer", Value(base::Map{}), kDevice, "u");
    // One id is genuine and one is foreign. The whole acknowledgement must be refused, so the
    // genuine event is still pending afterwards and will be sent again.
    replies["/app/sync/events"] = data(R"({"accepted": [")" + id + R"(", "someone-else"]})");
    const SyncResult result = sync.sync_once();
    EXPECT_EQ(result.status, "offline");
    EXPECT_EQ(result.error, "event acknowledgement contains unknown IDs");
    EXPECT_FALSE(requested("/app/sync/manifest"));
    EXPECT_EQ(pending_batch(sync.cache(), 5).size(), 1u);
    // A list where an object is expected is refused with a different message.
    replies["/app/sync/events"] = data("[]");
    EXPECT_EQ(sync.sync_once().error, "event acknowledgement is invalid");
}

TEST_F(SyncServiceTest, ChangePagesMustAdvanceAndReachTheManifestCursor)
{
    // The short page is applied (the offline result carries the cache's cursor), the pass still fails.
    const std::tuple<std::string, const char*, std::int64_t> pages[] = {
        {R"({"items": [], "next_cursor": 2, "has_more": true})", "sync change page did not advance the cursor", 2},
        {R"({"items": [], "next_cursor": 4, "has_more": false})", "sync changes ended before the manifest cursor", 4},
    };
    for (const auto& [page, message, cursor] : pages) {
        // Both rounds use the same cache file. Seeding it again puts the cursor back to 2 before
        // the second page is tried.
        SyncService sync = service(2);
        // The manifest's cursor 5 is ahead of the cache's 2, so the pass has changes to fetch. The
        // first page claims more but stays at 2, and the second claims to be the last but stops at
        // 4.
        replies["/app/sync/manifest"] = data(manifest(5));
        replies["/app/sync/changes"] = data(page);
        const SyncResult result = sync.sync_once();
        EXPECT_EQ(result.status, "offline");
        EXPECT_EQ(result.error, message);
        // The same wait that retry_delay gives for attempt 0.
        EXPECT_EQ(result.retry_after, 5);
        EXPECT_EQ(result.cursor, cursor);
    }
    // The changes request is the last one made: it starts from the seeded cursor, and no further
    // page is asked for after the failure.
    EXPECT_EQ(opener->requests.back().url, "https://sync.test/app/sync/changes?cursor=2&limit=200");
}

TEST_F(SyncServiceTest, ASnapshotOfAnotherVersionIsRefusedAndItsStagingFileRemoved)
{
    const std::string snapshot = R"({"snapshot_version":2,"subjects":[]})";
    // Size and digest are taken over the snapshot text with a newline at its end, so that they
    // agree with the staged file. What remains to differ is the version: 1 in the manifest, 2 in
    // the snapshot.
    const std::string bytes = snapshot + "\n";
    SyncService sync = service(0);
    replies["/app/sync/manifest"] =
        data(manifest(3, base::sha256_hex(bytes), static_cast<int>(bytes.size())));
    replies["/app/sync/snapshot"] = data(snapshot);
    const SyncResult result = sync.sync_once();
    EXPECT_EQ(result.error, "snapshot version does not match the manifest");
    // The refused snapshot must leave the cache where it was, at cursor 0.
    EXPECT_EQ(sync.cache().current_cursor(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "sync-snapshot.staging.json"));
}

} // namespace
} // namespace zedo::services::sync
