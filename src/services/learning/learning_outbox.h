#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "platform/environment.h"
#include "services/store_recovery.h"

// The durable local outbox of learning records, `learning_records.sqlite3`: every record that a practice page
// or the mock exam produces is stored here synchronously and stays until the account service acknowledged or
// rejected it. Rows are never deleted. Every operation opens its own SQLite connection with a busy time-out of
// one second, so the user-interface thread and the uploader thread meet only in SQLite's locking, and every
// write is one short transaction, rolled back on failure.
namespace SQLite {
class Database;
}

namespace zedo::services {

/// The outbox file name in the data folder.
inline constexpr const char* LEARNING_OUTBOX_FILE = "learning_records.sqlite3";
/// How long an operation waits for another connection's lock before it fails.
inline constexpr std::chrono::milliseconds LEARNING_BUSY_TIMEOUT{1000};

/// The per-user data folder of the learning records (`KarvoZEDO` in the local application-data folder),
/// created when missing.
std::filesystem::path learning_data_folder(const platform::EnvLookup& env = platform::process_env);

/// The JSON text of a value as the upload request carries it: the account client's request serialisation
/// (non-ASCII kept, ", " and ": "). The batch budget is measured with it.
std::string learning_request_json(const base::Value& value);

class LearningOutbox {
public:
    /// Opens (and creates when missing: folders, tables, index, the device id) the outbox at `path`, by default
    /// `learning_records.sqlite3` in the data folder; an unusable file is set aside first (ensure_usable_store).
    /// Throws SQLite::Exception or base::FileSystemError.
    explicit LearningOutbox(std::optional<std::filesystem::path> path = std::nullopt);

    /// The installation's device id: a version-4 UUID made once with the database.
    const std::string& device_id() const { return m_device_id; }
    const std::filesystem::path& path() const { return m_path; }
    /// The unusable file that this open set aside, if any.
    const std::optional<SetAsideStore>& set_aside() const { return m_set_aside; }

    /// Validates `item` (base::ValueError with the contract's code) and stores its canonical text unless a row
    /// with the same id exists. The same id with another body fails with base::ValueError "event_conflict".
    /// Returns the event id. `now` is handed to the contract (the system clock when absent).
    std::string append(const base::Value& item, std::optional<double> now = std::nullopt) const;

    /// The pending records of `account` in insertion order: at most `limit` (clamped to 1..50), decoded, and cut
    /// where the estimated request body would pass MAX_BODY_BYTES − 64 bytes.
    std::vector<base::Value> pending(const std::string& account, int limit = 50) const;

    /// Sets `state` ("acknowledged" or "rejected", else base::ValueError "invalid_acknowledgment") on every
    /// listed row in one transaction.
    void acknowledge(const std::vector<std::string>& identities, const std::string& state = "acknowledged") const;

    /// Marks the acknowledged and the rejected ids of one upload reply together, in one transaction, so that an
    /// interrupted pass leaves the whole batch pending rather than half of it marked.
    void settle(const std::vector<std::string>& acknowledged, const std::vector<std::string>& rejected) const;

    /// The meta value under `key` (the device id as bare text, everything else decoded from canonical JSON),
    /// or `fallback` when absent.
    base::Value get_meta(const std::string& key, const base::Value& fallback = base::Value()) const;
    /// Stores `value` under `key` as its canonical JSON text; the device id cannot be changed (base::ValueError).
    void set_meta(const std::string& key, const base::Value& value) const;

    /// How many rows are in each state, for tools and tests: {"pending": n, "acknowledged": n, "rejected": n}.
    base::Value state_counts() const;

private:
    std::filesystem::path m_path;
    std::string m_device_id;
    std::optional<SetAsideStore> m_set_aside;
    // An idle connection held for the outbox's life (see the constructor); no operation uses it.
    std::shared_ptr<SQLite::Database> m_keeper;
};

} // namespace zedo::services
