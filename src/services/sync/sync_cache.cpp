/*
 * Keeps the synchronised entities in a SQLite file together with the cursor they correspond to.
 * SyncCache::open prepares the file; replace_snapshot then swaps in a full set of entities,
 * apply_changes moves it forward page by page from the stored cursor, and entities reads it back
 * as maps with the row's bookkeeping added. Each change to entities shares a transaction with its
 * cursor update, so the two cannot drift apart when a record is refused. The connection is also
 * lent out, which is how the learning outbox uses the same file.
 */
#include "services/sync/sync_cache.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/store_recovery.h"
#include "services/sync/sync_contracts.h"

namespace zedo::services::sync {
namespace {

using base::Value;

// Every statement is conditional, so the script can run on each open, but it does not alter a
// table that already exists: a new column here will not reach older files. The key of
// `sync_entities` joins type and id, so a class and a topic may share an id.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS sync_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sync_entities (
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    revision INTEGER NOT NULL,
    deleted INTEGER NOT NULL DEFAULT 0,
    payload_json TEXT NOT NULL,
    updated_cursor INTEGER NOT NULL,
    PRIMARY KEY (entity_type, entity_id)
);
CREATE INDEX IF NOT EXISTS idx_sync_entities_type_deleted ON sync_entities (entity_type, deleted, entity_id);
CREATE TABLE IF NOT EXISTS sync_retry (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    operation TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    next_attempt TEXT NOT NULL DEFAULT '',
    last_error TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS snapshot_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cursor INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    entity_count INTEGER NOT NULL,
    applied_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS learning_outbox (
    event_id TEXT PRIMARY KEY,
    device_id TEXT NOT NULL,
    user_ref TEXT NOT NULL,
    event_type TEXT NOT NULL,
    occurred_at TEXT NOT NULL,
    schema_version INTEGER NOT NULL,
    payload_json TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending',
    attempts INTEGER NOT NULL DEFAULT 0,
    next_attempt TEXT NOT NULL DEFAULT '',
    last_error TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_learning_outbox_pending ON learning_outbox (state, next_attempt, created_at);
)sql";

// The snapshot groups in the order they are stored, with the entity type of each.
constexpr std::pair<const char*, const char*> kGroups[] = {
    {"subjects", "subject"}, {"classes", "class"}, {"topics", "topic"}};

// These are the same three types as in kGroups; a new type has to be added in both places, or it
// could be stored but not read.
bool known_type(std::string_view type)
{
    return type == "subject" || type == "class" || type == "topic";
}

[[noreturn]] void refuse(const std::string& message)
{
    throw CacheValidationError(message);
}

// A digest lower-cased, or empty text when it is not 64 hexadecimal digits.
std::string normal_digest(std::string_view digest)
{
    // Empty text marks an invalid digest, which callers refuse. Lower-casing means equal digests
    // are stored as equal text, whatever case they arrived in.
    std::string lower = base::to_lower(digest);
    const bool hex = lower.size() == 64 && std::all_of(lower.begin(), lower.end(), [](char c) {
        return base::hex_digit_value(c) >= 0;
    });
    return hex ? lower : std::string();
}

// An id as stored: text as sent, an integer written out; empty for anything else.
std::string id_text(const Value* value)
{
    if (value != nullptr && value->is_text()) {
        return value->as_text();
    }
    return value != nullptr && value->is_int() ? value->as_int().get_str() : std::string();
}

// Treats null, false, 0 and empty text like a missing value. Empty lists and maps do not count.
bool falsy(const Value* value)
{
    return value == nullptr || value->is_null() || (value->is_bool() && !value->as_bool()) ||
           (value->is_int() && value->as_int() == 0) || (value->is_text() && value->as_text().empty());
}

// Opens no transaction itself; callers hold one, so that related keys change together.
void set_metadata(SQLite::Database& db, const char* key, const std::string& value)
{
    SQLite::Statement statement(db, "INSERT OR REPLACE INTO sync_metadata (key, value) VALUES (?, ?)");
    statement.bind(1, key);
    statement.bind(2, value);
    statement.exec();
}

// With `replace` off, a second record of the same type and id violates the primary key and throws,
// which is how a snapshot with duplicates is rejected. With it on, the row is overwritten. A
// deleted entity keeps its row and revision, marked by the flag.
void write_entity(SQLite::Database& db, const std::string& type, const std::string& id, std::int64_t revision,
                  bool deleted, const Value& payload, std::int64_t cursor, bool replace)
{
    SQLite::Statement statement(db, std::string(replace ? "INSERT OR REPLACE" : "INSERT") +
                                        " INTO sync_entities (entity_type, entity_id, revision, deleted,"
                                        " payload_json, updated_cursor) VALUES (?, ?, ?, ?, ?, ?)");
    statement.bind(1, type);
    statement.bind(2, id);
    statement.bind(3, revision);
    statement.bind(4, deleted ? 1 : 0);
    statement.bind(5, base::json::dumps_canonical(payload));
    statement.bind(6, cursor);
    statement.exec();
}

// Stores one snapshot record of `type`; its id and revision are checked first.
void insert_snapshot_record(SQLite::Database& db, const char* type, const Value& record, std::int64_t cursor)
{
    if (!record.is_map()) {
        refuse("invalid sync entity");
    }
    // Stripping serves only this test, so an id of blanks is refused while any other is stored
    // exactly as sent.
    const std::string id = id_text(record.get("id"));
    if (base::strip(id).empty()) {
        refuse("sync entity is missing id");
    }
    // A missing, null or 0 revision becomes 1, while a negative one is refused by the check below.
    const Value* revision_value = record.get("revision");
    const std::optional<std::int64_t> revision =
        falsy(revision_value) ? std::optional<std::int64_t>(1) : contract_integer(*revision_value);
    if (!revision || *revision < 1) {
        refuse("sync entity revision is invalid");
    }
    write_entity(db, type, id, *revision, false, record, cursor, false);
}

// The stored revision of an entity, or nothing when it is new.
std::optional<std::int64_t> stored_revision(SQLite::Database& db, const std::string& type, const std::string& id)
{
    // Deleted rows are included on purpose of the comparison in apply_change: after a delete at
    // revision 5, an upsert at revision 4 finds the 5 and is ignored.
    SQLite::Statement query(db, "SELECT revision FROM sync_entities WHERE entity_type = ? AND entity_id = ?");
    query.bind(1, type);
    query.bind(2, id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getInt64();
}

// Checks one change item against the cursor before it and the page's next cursor, then stores it unless the
// stored entity is newer. Returns the item's cursor.
std::int64_t apply_change(SQLite::Database& db, const Value& item, std::int64_t previous, std::int64_t next)
{
    if (!item.is_map()) {
        refuse("change item is invalid");
    }
    const Value* cursor_value = item.get("cursor");
    const Value* revision_value = item.get("revision");
    const std::optional<std::int64_t> cursor_number = cursor_value ? contract_integer(*cursor_value) : std::nullopt;
    const std::optional<std::int64_t> revision_number =
        revision_value ? contract_integer(*revision_value) : std::nullopt;
    if (!cursor_number || !revision_number) {
        refuse("change cursor or revision is invalid");
    }
    const std::int64_t cursor = cursor_number.value_or(0);
    const std::int64_t revision = revision_number.value_or(0);
    const std::string type = id_text(item.get("entity_type"));
    const std::string id = id_text(item.get("entity_id"));
    const std::string operation = id_text(item.get("operation"));
    const Value* payload = item.get("payload");
    // Cursors must rise strictly and stay within the page. With `previous` 10 and `next` 15, the
    // items 11, 13, 15 pass, while a second 13 or a 16 is refused.
    if (!known_type(type) || id.empty() || (operation != "upsert" && operation != "delete") || payload == nullptr ||
        !payload->is_map() || revision < 1 || cursor <= previous || cursor > next) {
        refuse("change item contract is invalid");
    }
    const std::optional<std::int64_t> stored = stored_revision(db, type, id);
    // An equal revision overwrites, so applying the same revision again is harmless. With 5
    // stored, 5 and 6 are written and 4 is skipped; the skipped item's cursor is still returned,
    // so the ordering check goes on from it.
    if (!stored || revision >= *stored) {
        write_entity(db, type, id, revision, operation == "delete", *payload, cursor, true);
    }
    return cursor;
}

} // namespace

SyncCache SyncCache::open(const std::filesystem::path& path)
{
    // A bare file name has no parent folder to create.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    // Runs before the long-lived connection below is opened. The callback applies the same schema
    // to the database it is handed.
    ensure_usable_store(path, [](SQLite::Database& fresh) { fresh.exec(kSchema); });
    // The last argument is how long, in milliseconds, SQLite waits for a lock held by another
    // connection before it fails; record_event_safely, for one, opens a separate connection to
    // this file.
    auto db = std::make_unique<SQLite::Database>(base::path_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                 static_cast<int>(CACHE_BUSY_TIMEOUT.count()));
    db->exec("PRAGMA foreign_keys = ON");
    db->exec("PRAGMA journal_mode = WAL");
    SQLite::Transaction transaction(*db, SQLite::TransactionBehavior::IMMEDIATE);
    db->exec(kSchema);
    transaction.commit();
    return SyncCache(std::move(db), path);
}

SyncCache::SyncCache(std::unique_ptr<SQLite::Database> db, std::filesystem::path path)
    : m_db(std::move(db)), m_path(std::move(path))
{
}

// The special members are defined here, where SQLite::Database is a complete type, as destroying
// the owned pointer requires.
SyncCache::SyncCache(SyncCache&&) noexcept = default;
SyncCache& SyncCache::operator=(SyncCache&&) noexcept = default;
SyncCache::~SyncCache() = default;

// Calling this twice does no harm. Afterwards every use of the connection throws from
// connection().
void SyncCache::close()
{
    m_db.reset();
}

// Being const protects only the wrapper, not the data: code holding a `const SyncCache&` can still
// write to the database through this reference.
SQLite::Database& SyncCache::connection() const
{
    if (!m_db) {
        throw base::ValueError("sync cache is closed");
    }
    return *m_db;
}

// A key that was never written reads as empty text, the same as a stored empty value.
std::string SyncCache::metadata(const char* key) const
{
    SQLite::Statement query(connection(), "SELECT value FROM sync_metadata WHERE key = ?");
    query.bind(1, key);
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
}

// Stored text that does not convert to an integer counts as cursor 0.
std::int64_t SyncCache::current_cursor() const
{
    return contract_integer(Value(metadata("cursor"))).value_or(0);
}

std::string SyncCache::current_sha256() const
{
    return metadata("snapshot_sha256");
}

std::string SyncCache::published_sha256() const
{
    return metadata("published_sha256");
}

// Stores a digest without touching entities or cursor. Since apply_changes leaves the digest
// alone, the value from the last snapshot stays in place until this is called.
void SyncCache::mark_snapshot_sha256(std::string_view digest) const
{
    const std::string normal = normal_digest(digest);
    if (normal.empty()) {
        refuse("snapshot hash is invalid");
    }
    SQLite::Transaction transaction(connection(), SQLite::TransactionBehavior::IMMEDIATE);
    set_metadata(connection(), "snapshot_sha256", normal);
    transaction.commit();
}

// Kept under a separate key that replace_snapshot does not change, so the published digest can
// differ from the current one.
void SyncCache::mark_published_sha256(std::string_view digest) const
{
    const std::string normal = normal_digest(digest);
    if (normal.empty()) {
        refuse("published snapshot hash is invalid");
    }
    SQLite::Transaction transaction(connection(), SQLite::TransactionBehavior::IMMEDIATE);
    set_metadata(connection(), "published_sha256", normal);
    transaction.commit();
}

std::int64_t SyncCache::replace_snapshot(const Value& records, const Value& cursor_value, std::string_view sha256) const
{
    if (!records.is_map()) {
        refuse("snapshot must be an object");
    }
    const std::optional<std::int64_t> cursor = contract_integer(cursor_value);
    if (!cursor) {
        refuse("snapshot cursor is invalid");
    }
    const std::string digest = normal_digest(sha256);
    if (*cursor < 0 || digest.empty()) {
        refuse("snapshot cursor or hash is invalid");
    }
    SQLite::Database& db = connection();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Removes the rows of deleted entities too, so revisions start afresh from the snapshot and
    // are not compared with older ones. Individual records are checked only after this point; a
    // refused one throws, and the rollback brings the old entities back.
    db.exec("DELETE FROM sync_entities");
    std::int64_t count = 0;
    for (const auto& [group, type] : kGroups) {
        // A missing group counts as an empty list: a snapshot without "classes" leaves no classes
        // in the cache. A group of another type is refused.
        const Value* list = records.get(group);
        if (list != nullptr && !list->is_list()) {
            refuse(std::string("snapshot ") + group + " must be a list");
        }
        for (const Value& record : list != nullptr ? list->items() : Value::Items{}) {
            insert_snapshot_record(db, type, record, *cursor);
            ++count;
        }
    }
    // Unlike the cursor, a missing or unreadable version is not refused but recorded as 1.
    const Value* version = records.get("snapshot_version");
    const std::optional<std::int64_t> version_number = version != nullptr ? contract_integer(*version) : std::nullopt;
    set_metadata(db, "cursor", std::to_string(*cursor));
    set_metadata(db, "snapshot_sha256", digest);
    set_metadata(db, "snapshot_version", std::to_string(version_number.value_or(1)));
    // Written in the same transaction, so the history lists only snapshots that took effect. The
    // count covers all groups together.
    SQLite::Statement history(db, "INSERT INTO snapshot_history (cursor, sha256, entity_count, applied_at)"
                                  " VALUES (?, ?, ?, ?)");
    history.bind(1, *cursor);
    history.bind(2, digest);
    history.bind(3, count);
    history.bind(4, utc_timestamp());
    history.exec();
    transaction.commit();
    return count;
}

std::int64_t SyncCache::apply_changes(const Value& items, const Value& next_cursor_value) const
{
    const std::optional<std::int64_t> next_cursor = contract_integer(next_cursor_value);
    if (!next_cursor) {
        refuse("next cursor is invalid");
    }
    std::int64_t previous = current_cursor();
    // An equal cursor is allowed and suits an empty page. Any item in such a page would be
    // refused, since no cursor can be above `previous` and not above `next`.
    if (*next_cursor < previous) {
        throw CursorRegressionError("sync cursor cannot move backwards");
    }
    if (!items.is_list()) {
        refuse("change items must be a list");
    }
    SQLite::Database& db = connection();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Each item is checked against the cursor of the one before it, the first against the stored
    // cursor.
    for (const Value& item : items.items()) {
        previous = apply_change(db, item, previous, *next_cursor);
    }
    // The page's own cursor is stored, not the last item's: if the items end at 13 and the page at
    // 15, the next page starts after 15. If an item is refused, the old cursor remains and the
    // page can be applied again.
    set_metadata(db, "cursor", std::to_string(*next_cursor));
    transaction.commit();
    return *next_cursor;
}

std::vector<Value> SyncCache::entities(std::string_view entity_type, bool include_deleted) const
{
    if (!known_type(entity_type)) {
        refuse("unknown entity type");
    }
    SQLite::Statement query(connection(), std::string("SELECT entity_id, revision, deleted, payload_json FROM "
                                                      "sync_entities WHERE entity_type = ?") +
                                              (include_deleted ? "" : " AND deleted = 0") + " ORDER BY entity_id");
    query.bind(1, std::string(entity_type));
    std::vector<Value> rows;
    while (query.executeStep()) {
        Value payload = base::json::parse(query.getColumn(3).getString());
        // Stored JSON that is not an object is replaced by an empty map, so the row still appears
        // with its bookkeeping keys.
        if (!payload.is_map()) {
            payload = Value(base::Map{});
        }
        payload.as_map().set("_entity_id", query.getColumn(0).getString());
        payload.as_map().set("_revision", query.getColumn(1).getInt64());
        payload.as_map().set("_deleted", query.getColumn(2).getInt64() != 0);
        rows.push_back(std::move(payload));
    }
    return rows;
}

std::int64_t SyncCache::enqueue_retry(std::string_view operation, const Value& payload, std::int64_t attempts,
                                      std::string_view next_attempt, std::string_view last_error) const
{
    SQLite::Database& db = connection();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement insert(db, "INSERT INTO sync_retry (operation, payload_json, attempts, next_attempt,"
                                 " last_error, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, std::string(operation));
    // Anything but a map is queued as an empty object. Each call adds a row, even for an operation
    // that is already queued.
    insert.bind(2, base::json::dumps_canonical(payload.is_map() ? payload : Value(base::Map{})));
    insert.bind(3, std::max<std::int64_t>(0, attempts));
    insert.bind(4, std::string(next_attempt));
    insert.bind(5, clean_error_text(last_error));
    insert.bind(6, utc_timestamp());
    insert.exec();
    transaction.commit();
    // SQLite keeps this value per connection, so an insert made through another connection cannot
    // change the id returned here.
    return db.getLastInsertRowid();
}

} // namespace zedo::services::sync
