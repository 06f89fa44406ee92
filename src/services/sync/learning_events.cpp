/*
 * Queues learning events in the `learning_outbox` table and moves each row from "pending" to
 * "acknowledged", "duplicate" or "quarantined". An event is validated and inserted by
 * append_event, read for sending by pending_batch, and then either settled by acknowledge or kept
 * pending with a new attempt count by mark_attempt. Each writing function uses one immediate
 * transaction on the cache's connection, so a failure part way leaves the table as it was. For
 * callers that must not be disturbed, record_event_safely opens a cache of its own and turns every
 * exception into empty text.
 */
#include "services/sync/learning_events.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/sync/sync_cache.h"
#include "services/sync/sync_client.h"
#include "services/sync_config.h"

namespace zedo::services::sync {
namespace {

using base::Value;

// The limit is inclusive: with `now` at 12:00:00 an event at 12:05:00 is stored and one at
// 12:05:01 is refused.
constexpr std::chrono::minutes kFutureTolerance{5};

[[noreturn]] void refuse(const char* message)
{
    throw EventValidationError(message);
}

// Empty text means "no usable id". An integer is written out, so 17 and "17" name the same event.
std::string id_text(const Value& value)
{
    if (value.is_text()) {
        return value.as_text();
    }
    return value.is_int() ? value.as_int().get_str() : std::string();
}

// Matches by id alone, whatever state the row is in, and an unknown id changes nothing without an
// error. It opens no transaction, so acknowledge has to hold one around it.
void set_state(SQLite::Database& db, const std::string& event_id, const char* state, const std::string& error)
{
    SQLite::Statement update(db, "UPDATE learning_outbox SET state = ?, last_error = ? WHERE event_id = ?");
    update.bind(1, state);
    update.bind(2, error);
    update.bind(3, event_id);
    update.exec();
}

// A list that is missing from the reply, or is not a sequence, settles nothing and does not stop
// the other lists from being handled.
void settle_ids(SQLite::Database& db, const Value& ids, const char* state)
{
    if (!ids.is_sequence()) {
        return;
    }
    for (const Value& id : ids.items()) {
        if (const std::string text = id_text(id); !text.empty()) {
            set_state(db, text, state, "");
        }
    }
}

} // namespace

std::string append_event(const SyncCache& cache, std::string_view event_type, const Value& payload,
                         std::string_view device_id, std::string_view user_ref,
                         std::optional<Clock::time_point> occurred_at, std::optional<Clock::time_point> now,
                         std::optional<std::string> event_id)
{
    // The clock value is fixed once, so the future check, the default event time and `created_at`
    // all refer to the same instant.
    const Clock::time_point current = now.value_or(Clock::now());
    const Clock::time_point when = occurred_at.value_or(current);
    if (std::find(std::begin(EVENT_TYPES), std::end(EVENT_TYPES), event_type) == std::end(EVENT_TYPES)) {
        refuse("unsupported learning event type");
    }
    if (!payload.is_map()) {
        refuse("event payload must be an object");
    }
    if (when > current + kFutureTolerance) {
        refuse("event timestamp is in the future");
    }
    // Counted in code points, not bytes.
    const std::size_t device_length = base::code_point_length(device_id);
    if (device_length < 24 || device_length > 128) {
        refuse("device id is invalid");
    }
    // The limit applies to the exact bytes that are stored: 16384 pass and 16385 are refused.
    const std::string payload_json = base::json::dumps_canonical(payload);
    if (payload_json.size() > MAX_PAYLOAD_BYTES) {
        refuse("event payload is too large");
    }
    const std::string id = event_id.value_or(base::uuid4());
    SQLite::Database& db = cache.connection();
    // The write lock is taken at the start. If the insert throws, as it does when the primary key
    // `event_id` repeats, the transaction's destructor rolls back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement insert(db, "INSERT INTO learning_outbox (event_id, device_id, user_ref, event_type,"
                                 " occurred_at, schema_version, payload_json, state, attempts, next_attempt,"
                                 " last_error, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', 0, '', '', ?)");
    insert.bind(1, id);
    insert.bind(2, std::string(device_id));
    // Only the hash of the user reference is stored. An empty reference hashes as "local-user",
    // the default of record_event_safely, so both end up under the same user.
    insert.bind(3, base::sha256_hex(user_ref.empty() ? std::string_view("local-user") : user_ref));
    insert.bind(4, std::string(event_type));
    insert.bind(5, utc_timestamp(when));
    insert.bind(6, SCHEMA_VERSION);
    insert.bind(7, payload_json);
    insert.bind(8, utc_timestamp(current));
    insert.exec();
    transaction.commit();
    return id;
}

std::vector<Value> pending_batch(const SyncCache& cache, int limit)
{
    // Reading changes no state, so the same events come back on the next call until acknowledge
    // settles them. The id breaks ties between equal creation times and keeps the order stable.
    SQLite::Statement query(cache.connection(),
                            "SELECT event_id, device_id, user_ref, event_type, occurred_at, schema_version,"
                            " payload_json FROM learning_outbox WHERE state = 'pending'"
                            " ORDER BY created_at, event_id LIMIT ?");
    // A limit of 0 becomes 1 and a limit of 500 becomes 200.
    query.bind(1, std::clamp(limit, 1, 200));
    std::vector<Value> events;
    while (query.executeStep()) {
        // The payload is parsed back into a value so that it is sent as a nested object rather
        // than as a string holding JSON.
        events.emplace_back(base::Map{{"event_id", query.getColumn(0).getString()},
                                      {"device_id", query.getColumn(1).getString()},
                                      {"user_ref", query.getColumn(2).getString()},
                                      {"event_type", query.getColumn(3).getString()},
                                      {"occurred_at", query.getColumn(4).getString()},
                                      {"schema_version", query.getColumn(5).getInt64()},
                                      {"payload", base::json::parse(query.getColumn(6).getString())}});
    }
    return events;
}

void acknowledge(const SyncCache& cache, const Value& accepted, const Value& duplicate, const Value& rejected)
{
    SQLite::Database& db = cache.connection();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    settle_ids(db, accepted, "acknowledged");
    settle_ids(db, duplicate, "duplicate");
    for (const Value& item : rejected.is_sequence() ? rejected.items() : Value::Items{}) {
        const Value* id = item.is_map() ? item.get("event_id") : nullptr;
        if (id == nullptr) {
            continue;
        }
        const Value* code = item.get("code");
        // An integer code such as 409 is kept as "409"; a missing, null or otherwise unreadable
        // one is recorded as "rejected".
        const std::string text = code != nullptr && !code->is_null() ? id_text(*code) : std::string();
        set_state(db, id_text(*id), "quarantined", text.empty() ? "rejected" : first_characters(text, 100));
    }
    transaction.commit();
}

void mark_attempt(const SyncCache& cache, const std::vector<std::string>& event_ids, std::int64_t attempts,
                  std::string_view next_attempt, std::string_view last_error)
{
    SQLite::Database& db = cache.connection();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // The state condition keeps a late failure report from touching a row that has been settled
    // meanwhile.
    SQLite::Statement update(db, "UPDATE learning_outbox SET attempts = ?, next_attempt = ?, last_error = ?"
                                 " WHERE event_id = ? AND state = 'pending'");
    for (const std::string& id : event_ids) {
        // The count is the new total supplied by the caller, not an increment.
        update.bind(1, std::max<std::int64_t>(0, attempts));
        update.bind(2, std::string(next_attempt));
        update.bind(3, first_characters(last_error, 200));
        update.bind(4, id);
        update.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // second id would fail without this.
        update.reset();
    }
    transaction.commit();
}

std::string record_event_safely(const std::filesystem::path& app_dir, std::string_view event_type,
                                const Value& payload, std::string_view user_ref,
                                const platform::EnvLookup& env) noexcept
{
    try {
        // Tested before any path is touched, so a switched-off installation gets no folder, device
        // id or database.
        if (!sync_enabled(env)) {
            return {};
        }
        const std::filesystem::path folder = app_dir / base::utf8_path(SYNC_DATA_FOLDER);
        // The device id file and the cache both live in this folder, so it has to exist before
        // either is opened.
        std::filesystem::create_directories(folder);
        const std::string device_id = load_or_create_device_id(folder / base::utf8_path(DEVICE_ID_FILE_NAME));
        SyncCache cache = SyncCache::open(folder / base::utf8_path(CACHE_FILE_NAME));
        return append_event(cache, event_type, payload, device_id, user_ref);
    } catch (...) {
        // The function is noexcept, so an exception that got past this handler would terminate the
        // process.
        return {};
    }
}

} // namespace zedo::services::sync
