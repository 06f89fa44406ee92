#pragma once

// The local SQLite database of catalogue synchronisation, `catalog-cache.sqlite3`: the entities pulled from the
// service (subjects, classes, topics), the change cursor up to which they are complete, the digests of the
// snapshot they stand for and of the catalogue last written from them, the history of applied snapshots, notes
// about failed passes, and the outbox of device learning events. Each write is one transaction, so a failure
// leaves the cache as it was.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

namespace SQLite {
class Database;
}

namespace zedo::services::sync {

/// The folder of the application folder that holds the cache, the device id and the snapshot staging file.
inline constexpr const char* SYNC_DATA_FOLDER = "sync_data";
/// The installation's device id file inside `sync_data`.
inline constexpr const char* DEVICE_ID_FILE_NAME = "device.id";
/// The cache's file name inside `sync_data`.
inline constexpr const char* CACHE_FILE_NAME = "catalog-cache.sqlite3";
/// How long a connection waits for another one's lock.
inline constexpr std::chrono::milliseconds CACHE_BUSY_TIMEOUT{30000};

/// Records, cursors and digests that the cache refuses.
class CacheValidationError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// A change page whose next cursor lies below the stored cursor.
class CursorRegressionError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// A UTC time as "%Y-%m-%dT%H:%M:%SZ".
std::string utc_timestamp(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

/// The first `limit` characters (code points) of `text`.
std::string first_characters(std::string_view text, std::size_t limit);

/// An error text as stored: its first 500 characters, each "Bearer" (any letter case) followed by white space
/// and a token replaced by "Bearer [redacted]".
std::string clean_error_text(std::string_view text);

class SyncCache {
public:
    /// Opens the cache at `path` (folder and file created when missing): busy time-out of 30 s, foreign keys,
    /// write-ahead journal, missing tables and indexes created. An unusable file is set aside first
    /// (ensure_usable_store). Throws SQLite::Exception or FileSystemError.
    static SyncCache open(const std::filesystem::path& path);

    SyncCache(SyncCache&&) noexcept;
    SyncCache& operator=(SyncCache&&) noexcept;
    ~SyncCache();

    /// Closes the connection; later calls do nothing. Any other use afterwards fails with ValueError.
    void close();
    /// The open connection (the device learning events use it directly).
    SQLite::Database& connection() const;
    const std::filesystem::path& path() const { return m_path; }

    /// The stored cursor; 0 when missing or not a number.
    std::int64_t current_cursor() const;
    /// The digest of the snapshot the entities stand for; empty when none.
    std::string current_sha256() const;
    /// The snapshot digest for which the catalogue file was last written; empty when none.
    std::string published_sha256() const;

    /// Stores the snapshot digest (lower-cased; CacheValidationError "snapshot hash is invalid" unless it is 64
    /// hexadecimal digits).
    void mark_snapshot_sha256(std::string_view digest) const;
    /// The same for the published digest ("published snapshot hash is invalid").
    void mark_published_sha256(std::string_view digest) const;

    /// Replaces every entity with the snapshot's "subjects", "classes" and "topics" at `cursor` and `sha256`,
    /// sets the metadata and adds a history row; returns the number of entities stored.
    std::int64_t replace_snapshot(const base::Value& records, const base::Value& cursor, std::string_view sha256) const;
    /// Applies one page of change items and moves the cursor to `next_cursor`; returns the new cursor. Items
    /// with a revision below the stored one change nothing.
    std::int64_t apply_changes(const base::Value& items, const base::Value& next_cursor) const;
    /// The stored payloads of "subject", "class" or "topic" ordered by entity id, each with `_entity_id`,
    /// `_revision` and `_deleted` added; deleted ones only when asked.
    std::vector<base::Value> entities(std::string_view entity_type, bool include_deleted = false) const;
    /// Adds a note about a failed operation; returns its row id.
    std::int64_t enqueue_retry(std::string_view operation, const base::Value& payload, std::int64_t attempts,
                               std::string_view next_attempt, std::string_view last_error) const;

private:
    SyncCache(std::unique_ptr<SQLite::Database> db, std::filesystem::path path);
    std::string metadata(const char* key) const;

    std::unique_ptr<SQLite::Database> m_db;
    std::filesystem::path m_path;
};

} // namespace zedo::services::sync
