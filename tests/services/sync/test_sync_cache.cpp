/*
 * Checks how the local cache takes in server data: a snapshot replaces the stored entities, a page
 * of changes adjusts them by revision, and either one moves the cursor. Most tests call seed()
 * first, so they start from four entities at cursor 10, and the refusal tests compare against that
 * state to show that nothing was half written. The remaining tests cover stored digests,
 * timestamps and the redaction of retry notes.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "base/json.h"
#include "base/text.h"
#include "services/sync/sync_cache.h"
#include "support/temp_dir.h"

namespace zedo::services::sync {
namespace {

using base::Value;

// Sixty-four hex digits satisfy the form check. The same digest accompanies different snapshots
// below, so replace_snapshot does not compare it with the records.
const std::string kDigest(64, 'a');

Value json(const char* text)
{
    return base::json::parse(text);
}

class SyncCacheTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    SyncCache cache = SyncCache::open(dir / "sync_data" / CACHE_FILE_NAME);

    // Flattens one entity type into text such as "t1@3 t2(deleted)@2 ", so a single comparison
    // covers ids, revisions, deletion marks and order. Each entry ends in a space, the last one
    // too.
    std::string ids(const char* type, bool deleted = false)
    {
        std::string text;
        for (const Value& entity : cache.entities(type, deleted)) {
            text += entity.get("_entity_id")->as_text() + (entity.get("_deleted")->as_bool() ? "(deleted)" : "") +
                    "@" + std::to_string(entity.get("_revision")->as_int64()) + " ";
        }
        return text;
    }
    // Catches just the named type; a different exception escapes and fails the test instead of
    // passing as a refusal.
    template <typename Error, typename Call> std::string failure(Call call)
    {
        try {
            call();
        } catch (const Error& error) {
            return error.what();
        }
        return "none";
    }
    // The records cover the lenient cases too: a numeric id is stored as text, and a revision that
    // is absent or 0 becomes 1. That is why topic t2 reads back as "t2@1" and the class as "1@1".
    void seed()
    {
        cache.replace_snapshot(json(R"({"subjects": [{"id": "35", "name": "网络"}], "classes": [{"id": 1}],
                                        "topics": [{"id": "t1", "revision": 3}, {"id": "t2", "revision": 0}]})"),
                               Value(10), kDigest);
    }
};

TEST_F(SyncCacheTest, SnapshotReplacesEverythingAndRecordsItsDigest)
{
    EXPECT_EQ(cache.current_cursor(), 0);
    EXPECT_EQ(cache.current_sha256(), "");
    seed();
    EXPECT_EQ(cache.current_cursor(), 10);
    EXPECT_EQ(cache.current_sha256(), kDigest);
    EXPECT_EQ(ids("topic"), "t1@3 t2@1 ");
    EXPECT_EQ(ids("class"), "1@1 ");
    const Value subject = cache.entities("subject").at(0);
    EXPECT_EQ(subject.get("name")->as_text(), "网络");
    // A snapshot without classes keeps none of the old ones.
    EXPECT_EQ(cache.replace_snapshot(json(R"({"subjects": [{"id": "66"}], "topics": []})"), Value("11"), kDigest), 1);
    EXPECT_EQ(ids("class"), "");
    EXPECT_EQ(ids("subject"), "66@1 ");
    SQLite::Statement history(cache.connection(), "SELECT cursor, entity_count FROM snapshot_history ORDER BY id");
    ASSERT_TRUE(history.executeStep());
    // The oldest row belongs to seed(): one subject, one class and two topics make 4.
    EXPECT_EQ(history.getColumn(1).getInt64(), 4);
}

TEST_F(SyncCacheTest, RefusedSnapshotsLeaveTheOldEntities)
{
    seed();
    // A cursor that is no number and one that is negative give different messages, while a
    // negative cursor and a 63-digit digest share one. An id of blanks counts as missing.
    const std::tuple<Value, Value, std::string, const char*> cases[] = {
        {Value::list(), Value(1), kDigest, "snapshot must be an object"},
        {json("{}"), Value("x"), kDigest, "snapshot cursor is invalid"},
        {json("{}"), Value(-1), kDigest, "snapshot cursor or hash is invalid"},
        {json("{}"), Value(1), std::string(63, 'a'), "snapshot cursor or hash is invalid"},
        {json(R"({"subjects": {}})"), Value(1), kDigest, "snapshot subjects must be a list"},
        {json(R"({"topics": [{"id": " "}]})"), Value(1), kDigest, "sync entity is missing id"},
        {json(R"({"topics": [{"id": "a", "revision": -2}]})"), Value(1), kDigest, "sync entity revision is invalid"},
        {json(R"({"topics": [3]})"), Value(1), kDigest, "invalid sync entity"},
    };
    for (const auto& [records, cursor, digest, message] : cases) {
        EXPECT_EQ(failure<CacheValidationError>([&] { cache.replace_snapshot(records, cursor, digest); }), message);
    }
    // A repeated id within one type fails the insert, which is rolled back as well.
    EXPECT_THROW(cache.replace_snapshot(json(R"({"topics": [{"id": "a"}, {"id": "a"}]})"), Value(1), kDigest),
                 SQLite::Exception);
    // Checked after the whole series, so one failed call that had cleared the topics or moved the
    // cursor would show here.
    EXPECT_EQ(ids("topic"), "t1@3 t2@1 ");
    EXPECT_EQ(cache.current_cursor(), 10);
}

TEST_F(SyncCacheTest, ChangesRespectRevisionsAndKeepDeletedMarkers)
{
    seed();
    const Value items = json(R"([
        {"cursor": 11, "entity_type": "topic", "entity_id": "t1", "operation": "upsert", "revision": 2, "payload": {"old": 1}},
        {"cursor": 12, "entity_type": "topic", "entity_id": "t2", "operation": "delete", "revision": 2, "payload": {}},
        {"cursor": 13, "entity_type": "class", "entity_id": "9", "operation": "upsert", "revision": 1, "payload": {"name": "n"}}])");
    // The page cursor 15 is stored, although the last item stands at 13. Topic t2 goes from
    // revision 1 to 2 and stays as a deletion mark, which entities() returns just when asked for
    // deleted ones.
    EXPECT_EQ(cache.apply_changes(items, Value(15)), 15);
    EXPECT_EQ(cache.current_cursor(), 15);
    EXPECT_EQ(ids("topic"), "t1@3 ");  // the lower revision changed nothing
    EXPECT_EQ(ids("topic", true), "t1@3 t2(deleted)@2 ");
    EXPECT_EQ(ids("class"), "1@1 9@1 ");
    // Even an empty page is refused when its cursor, here 14, lies below the stored 15.
    EXPECT_EQ(failure<CursorRegressionError>([&] { cache.apply_changes(Value::list(), Value(14)); }),
              "sync cursor cannot move backwards");
    EXPECT_THROW(cache.entities("chapter"), CacheValidationError);
}

TEST_F(SyncCacheTest, RefusedChangePagesChangeNothing)
{
    seed();
    // Item cursors may not repeat within a page, as 11 does in the second case, nor pass the page
    // cursor of 20, as 21 does in the third. In the second case the first item is valid by itself,
    // so the absence of t9 afterwards shows that a page is applied whole or not at all.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"cursor": "x", "revision": 1}])", "change cursor or revision is invalid"},
        {R"([{"cursor": 11, "entity_type": "topic", "entity_id": "t9", "operation": "upsert", "revision": 1,
              "payload": {}}, {"cursor": 11, "entity_type": "topic", "entity_id": "t8", "operation": "upsert",
              "revision": 1, "payload": {}}])", "change item contract is invalid"},
        {R"([{"cursor": 21, "entity_type": "topic", "entity_id": "t9", "operation": "upsert", "revision": 1,
              "payload": {}}])", "change item contract is invalid"},
        {R"([{"cursor": 11, "entity_type": "topic", "entity_id": "t9", "operation": "patch", "revision": 1,
              "payload": {}}])", "change item contract is invalid"},
        {R"([7])", "change item is invalid"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(failure<CacheValidationError>([&] { cache.apply_changes(json(text), Value(20)); }), message) << text;
    }
    EXPECT_EQ(failure<CacheValidationError>([&] { cache.apply_changes(Value(1), Value(20)); }), "change items must be a list");
    EXPECT_EQ(ids("topic", true), "t1@3 t2@1 ");
    EXPECT_EQ(cache.current_cursor(), 10);
}

TEST_F(SyncCacheTest, DigestsAndCursorReadBack)
{
    cache.mark_published_sha256(std::string(64, 'B'));
    // Digests are stored in lower case, whatever case they were given in.
    EXPECT_EQ(cache.published_sha256(), std::string(64, 'b'));
    EXPECT_EQ(failure<CacheValidationError>([&] { cache.mark_snapshot_sha256("abc"); }), "snapshot hash is invalid");
    EXPECT_EQ(failure<CacheValidationError>([&] { cache.mark_published_sha256(std::string(64, 'z')); }),
              "published snapshot hash is invalid");
    // Written past the interface to put an unreadable cursor in place; it reads as 0, the same as
    // a new cache.
    cache.connection().exec("INSERT OR REPLACE INTO sync_metadata (key, value) VALUES ('cursor', 'seven')");
    EXPECT_EQ(cache.current_cursor(), 0);
    using namespace std::chrono;
    // The 900 ms are dropped, not rounded up to the next second.
    EXPECT_EQ(utc_timestamp(sys_days{2026y / 1 / 2} + 3h + 4min + 5s + 900ms), "2026-01-02T03:04:05Z");
}

TEST_F(SyncCacheTest, RetryNotesRedactTokensAndAreCut)
{
    // The word is matched in any case and rewritten as "Bearer", with a tab accepted as the gap. A
    // token ends at the next blank, so "next" survives, and without a token the text stays
    // unchanged.
    const std::pair<std::string, std::string> texts[] = {
        {"HTTP 401 for bearer abc.DEF_~+/-== next", "HTTP 401 for Bearer [redacted] next"},
        {"Authorization: BEARER\ttok1 and Bearer tok2", "Authorization: Bearer [redacted] and Bearer [redacted]"},
        {"Bearer  ", "Bearer  "},
        {"no token here", "no token here"},
    };
    for (const auto& [text, expected] : texts) {
        EXPECT_EQ(clean_error_text(text), expected);
    }
    const std::string long_text = std::string(790, 'x') + "网络网络网络网络网络";
    EXPECT_EQ(clean_error_text(long_text), std::string(500, 'x'));
    // The limit counts code points, not bytes: 495 letters and 8 three-byte characters make 503
    // code points, of which 500 remain.
    EXPECT_EQ(base::code_point_length(clean_error_text(std::string(495, 'x') + "网络网络网络网络")), 500u);
    // Three inputs are corrected on the way in: a payload that is not an object becomes {}, -4
    // attempts become 0, and the token is redacted before the row is written.
    const std::int64_t id = cache.enqueue_retry("pull", Value(3), -4, "", "Bearer secret failed");
    SQLite::Statement note(cache.connection(), "SELECT payload_json, attempts, last_error FROM sync_retry WHERE id = ?");
    note.bind(1, id);
    ASSERT_TRUE(note.executeStep());
    EXPECT_EQ(note.getColumn(0).getString(), "{}");
    EXPECT_EQ(note.getColumn(1).getInt64(), 0);
    EXPECT_EQ(note.getColumn(2).getString(), "Bearer [redacted] failed");
}

} // namespace
} // namespace zedo::services::sync
