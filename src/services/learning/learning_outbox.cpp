#include "services/learning/learning_outbox.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

#include "base/errors.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "platform/data_folders.h"
#include "services/learning/learning_records.h"
#include "services/store_recovery.h"

namespace zedo::services {
namespace {

using base::Value;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS learning_queue (
    event_id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    body TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending'
);
CREATE INDEX IF NOT EXISTS learning_queue_pending ON learning_queue (account, state);
CREATE TABLE IF NOT EXISTS learning_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

// The framing of the request body ({"events": [...]}) and the separator between two records, as the budget
// estimate counts them.
constexpr std::size_t kBodyFraming = 16;
constexpr std::size_t kRecordSeparator = 2;
constexpr std::size_t kBodyReserve = 64;

SQLite::Database open_outbox(const std::filesystem::path& path)
{
    SQLite::Database db(base::path_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        static_cast<int>(LEARNING_BUSY_TIMEOUT.count()));
    // Every commit reaches the disk before the call returns: a record survives a crash and a power loss.
    db.exec("PRAGMA synchronous = FULL");
    return db;
}

// Creates what is missing and gives the device id, in one transaction.
std::string prepare_schema(SQLite::Database& db)
{
    // Write-ahead logging lets the uploader read while a page writes, and a commit costs one sync of the log.
    // The mode is stored in the file, so it is set once here.
    db.exec("PRAGMA journal_mode = WAL");
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec(kSchema);
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO learning_meta (key, value) VALUES ('device_id', ?)");
    insert.bind(1, base::uuid4());
    insert.exec();
    SQLite::Statement select(db, "SELECT value FROM learning_meta WHERE key = 'device_id'");
    select.executeStep();
    std::string device_id = select.getColumn(0).getString();
    transaction.commit();
    return device_id;
}

} // namespace

std::filesystem::path learning_data_folder(const platform::EnvLookup& env)
{
    return platform::user_data_folder(env);
}

std::string learning_request_json(const Value& value)
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    style.allow_nan = false;
    return base::json::dumps(value, style);
}

LearningOutbox::LearningOutbox(std::optional<std::filesystem::path> path)
    : m_path(path ? *path : learning_data_folder() / base::utf8_path(LEARNING_OUTBOX_FILE))
{
    if (m_path.has_parent_path()) {
        std::filesystem::create_directories(m_path.parent_path());
    }
    m_set_aside = ensure_usable_store(m_path, [](SQLite::Database& fresh) { fresh.exec(kSchema); });
    SQLite::Database db = open_outbox(m_path);
    m_device_id = prepare_schema(db);
    // The operations' own connections are then never the last one to close, so closing one does not
    // checkpoint and delete the write-ahead log; checkpoints happen automatically as the log grows. Reading
    // once attaches the connection to the shared log index. It runs no other statement.
    m_keeper = std::make_shared<SQLite::Database>(base::path_utf8(m_path), SQLite::OPEN_READONLY);
    m_keeper->execAndGet("SELECT COUNT(*) FROM learning_meta");
}

std::string LearningOutbox::append(const Value& item, std::optional<double> now) const
{
    const Value record = validate_event(item, now);
    const std::string body = canonical(record);
    const std::string event_id = record.get("event_id")->as_text();
    SQLite::Database db = open_outbox(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO learning_queue (event_id, account, body) VALUES (?, ?, ?)");
    insert.bind(1, event_id);
    insert.bind(2, record.get("account")->as_text());
    insert.bind(3, body);
    if (insert.exec() == 0) {
        SQLite::Statement stored(db, "SELECT body FROM learning_queue WHERE event_id = ?");
        stored.bind(1, event_id);
        if (stored.executeStep() && stored.getColumn(0).getString() != body) {
            throw base::ValueError("event_conflict");
        }
    }
    transaction.commit();
    return event_id;
}

std::vector<Value> LearningOutbox::pending(const std::string& account, int limit) const
{
    limit = std::clamp(limit, 1, static_cast<int>(MAX_BATCH));
    SQLite::Database db = open_outbox(m_path);
    SQLite::Statement select(db, "SELECT body FROM learning_queue WHERE account = ? AND state = 'pending' "
                                 "ORDER BY rowid LIMIT ?");
    select.bind(1, account);
    select.bind(2, limit);
    std::vector<Value> batch;
    std::size_t estimate = kBodyFraming;
    while (select.executeStep()) {
        Value record = base::json::parse(select.getColumn(0).getString());
        const std::size_t size = learning_request_json(record).size() + kRecordSeparator;
        if (estimate + size > MAX_BODY_BYTES - kBodyReserve) {
            break;
        }
        estimate += size;
        batch.push_back(std::move(record));
    }
    return batch;
}

void LearningOutbox::acknowledge(const std::vector<std::string>& identities, const std::string& state) const
{
    if (state != "acknowledged" && state != "rejected") {
        throw base::ValueError("invalid_acknowledgment");
    }
    if (state == "acknowledged") {
        settle(identities, {});
    } else {
        settle({}, identities);
    }
}

void LearningOutbox::settle(const std::vector<std::string>& acknowledged,
                            const std::vector<std::string>& rejected) const
{
    SQLite::Database db = open_outbox(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement update(db, "UPDATE learning_queue SET state = ? WHERE event_id = ? AND state = 'pending'");
    auto mark = [&update](const std::vector<std::string>& identities, const char* state) {
        for (const std::string& id : identities) {
            update.bind(1, state);
            update.bind(2, id);
            update.exec();
            update.reset();
        }
    };
    mark(acknowledged, "acknowledged");
    mark(rejected, "rejected");
    transaction.commit();
}

Value LearningOutbox::get_meta(const std::string& key, const Value& fallback) const
{
    SQLite::Database db = open_outbox(m_path);
    SQLite::Statement select(db, "SELECT value FROM learning_meta WHERE key = ?");
    select.bind(1, key);
    if (!select.executeStep()) {
        return fallback;
    }
    const std::string stored = select.getColumn(0).getString();
    return key == "device_id" ? Value(stored) : base::json::parse(stored);
}

void LearningOutbox::set_meta(const std::string& key, const Value& value) const
{
    // The device id is made once with the database and names every record of this installation.
    if (key == "device_id") {
        throw base::ValueError("device_id is fixed");
    }
    const std::string stored = canonical(value);
    SQLite::Database db = open_outbox(m_path);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement upsert(db, "INSERT INTO learning_meta (key, value) VALUES (?, ?) "
                                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key);
    upsert.bind(2, stored);
    upsert.exec();
    transaction.commit();
}

Value LearningOutbox::state_counts() const
{
    SQLite::Database db = open_outbox(m_path);
    base::Map counts{{"pending", 0}, {"acknowledged", 0}, {"rejected", 0}};
    SQLite::Statement select(db, "SELECT state, COUNT(*) FROM learning_queue GROUP BY state");
    while (select.executeStep()) {
        counts.set(select.getColumn(0).getString(), select.getColumn(1).getInt64());
    }
    return Value(std::move(counts));
}

} // namespace zedo::services
