#pragma once

// One catalogue synchronisation pass: authenticate the installation as a guest device, upload the pending device
// learning events, read the service's manifest, bring the local cache up to date from a snapshot or from pages
// of changes, download the images the topics refer to and write the synchronised catalogue file, which the
// catalogue store prefers at the next start. Every expected failure ends the pass "offline" with a retry note.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/value.h"
#include "platform/environment.h"
#include "services/sync/catalog_sync.h"
#include "services/sync/sync_cache.h"
#include "services/sync/sync_client.h"

namespace zedo::services::sync {

/// Changes asked for per page (clamped to 1..500).
inline constexpr int DEFAULT_CHANGE_LIMIT = 200;

/// The outcome of one pass.
struct SyncResult {
    std::string status; ///< "snapshot", "incremental", "current" or "offline"
    std::int64_t cursor = 0;
    std::int64_t changed = 0;     ///< entities stored by a snapshot, or changes applied
    std::int64_t retry_after = 0; ///< seconds; 0 on success
    std::string error;            ///< empty on success
};

/// The wait after failed attempt `attempt`: min(3600, 5 × 2^min(attempt, 10)) seconds, attempt not below 0.
std::int64_t retry_delay(std::int64_t attempt);

/// Where a service reads and writes besides its client and cache.
struct SyncServiceSettings {
    std::filesystem::path destination;       ///< the synchronised catalogue file
    std::filesystem::path base_catalog_path; ///< the shipped catalogue
    std::filesystem::path staging_path;      ///< default: "sync-snapshot.staging.json" beside the destination
    std::filesystem::path asset_root;        ///< its `sync` folder receives the images
    CatalogNormalizer normalize;
    int change_limit = DEFAULT_CHANGE_LIMIT;
    std::int64_t retry_attempt = 0;
};

class SyncService {
public:
    SyncService(std::unique_ptr<SyncClient> client, SyncCache cache, SyncServiceSettings settings);

    /// Runs one pass. Expected failures (network, client, contract, cache, catalogue, file system) give
    /// "offline" with a retry note in the cache; other failures (a database error) propagate.
    SyncResult sync_once();
    /// Posts at most `limit` pending device learning events and settles the acknowledgement: {"status":
    /// "current" | "uploaded" | "offline", "processed": n}. An acknowledgement that is not an object or names an
    /// id outside the batch throws base::ValueError.
    base::Value upload_pending_events(int limit = 50);

    SyncClient& client() { return *m_client; }
    const SyncCache& cache() const { return m_cache; }
    /// Closes the cache's connection.
    void close() { m_cache.close(); }

private:
    SyncResult replace_from_snapshot(const Manifest& manifest);
    SyncResult pull_changes(const Manifest& manifest);
    void write_catalog();
    void synchronise_images();
    SyncResult offline(std::int64_t delay, const std::string& error);

    std::unique_ptr<SyncClient> m_client;
    SyncCache m_cache;
    SyncServiceSettings m_settings;
};

/// What the application's default service is made from.
struct DefaultSyncSetup {
    std::filesystem::path app_dir;             ///< `APP_DIR`: holds `sync_data` and `assets`
    std::filesystem::path catalog_path;        ///< `CATALOG_PATH`
    std::filesystem::path synced_catalog_path; ///< `SYNCED_CATALOG_PATH`
    CatalogNormalizer normalize;
    platform::EnvLookup env = platform::process_env; ///< the base address and KARVO_CA_FILE
    std::shared_ptr<const platform::CancelToken> cancel;
};

/// The application's service: `sync_data` of the application folder (created) with its device id and cache,
/// a client for the configured base address, the staging file `snapshot.staging.json` there, and the
/// application folder's `assets` as the image root.
std::unique_ptr<SyncService> create_default_service(const DefaultSyncSetup& setup);

} // namespace zedo::services::sync
