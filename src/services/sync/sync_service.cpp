/*
 * Brings the local cache level with the service and rebuilds the catalogue file from it. sync_once
 * authenticates if needed, sends pending events, reads the manifest and then chooses between a
 * snapshot, pages of changes or no transfer by comparing cursors and digests. Both transfer paths
 * store into the cache first and then call write_catalog, which fetches images, writes the file
 * and records the published digest last. A pass that breaks off in between is therefore noticed
 * and completed by a later one. The exception types caught in sync_once become an "offline"
 * result; others reach the caller.
 */
#include "services/sync/sync_service.h"

#include <algorithm>
#include <map>

#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/paths.h"
#include "services/sync/learning_events.h"
#include "services/sync_config.h"

namespace zedo::services::sync {
namespace {

namespace fs = std::filesystem;
using base::Value;

// A snapshot is at most the client's reply limit, so its staged copy is read back with the same bound.
constexpr std::size_t kMaxStagedBytes = static_cast<std::size_t>(DEFAULT_MAX_RESPONSE_BYTES) + 1;

// Removes the staging file when a snapshot replacement ends, however it ends.
struct StagingCleanup {
    fs::path path;
    ~StagingCleanup()
    {
        // The overload with an error code does not throw for file system errors. That matters
        // because this destructor also runs while another exception is unwinding, where a second
        // one would end the program.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// The image references of one topic, in the order in which the last one naming a file wins.
std::vector<std::string> image_references(const Value& topic)
{
    std::vector<std::string> references;
    const auto take = [&references](const Value* value) {
        if (value != nullptr && value->is_text() && !value->as_text().empty()) {
            references.push_back(value->as_text());
        }
    };
    const Value* content = topic.get("content_json");
    // The topic's own fields come first, then those of content_json, then the option images.
    // synchronise_images overwrites earlier entries for the same file, so this order decides which
    // reference is used for the download.
    for (const Value* record : {&topic, content != nullptr && content->is_map() ? content : nullptr}) {
        if (record == nullptr) continue;
        for (const char* key : {"title_image", "analysis_image", "question_image"}) {
            take(record->get(key));
        }
    }
    const Value* options = content != nullptr && content->is_map() ? content->get("option_images") : nullptr;
    if (options != nullptr && options->is_map()) {
        // Option images may be keyed or a plain list; for a map only the values count.
        for (const auto& entry : options->as_map()) take(&entry.value);
    } else if (options != nullptr && options->is_list()) {
        for (const Value& item : options->items()) take(&item);
    }
    return references;
}

// An acknowledged id as text; anything that is not text or an integer gives a text no batch holds.
std::string id_text(const Value* id)
{
    if (id != nullptr && id->is_text()) return id->as_text();
    return id != nullptr && id->is_int() ? id->as_int().get_str() : std::string();
}

// The ids of one acknowledgement list (the `event_id` of each map for "rejected"; other items of that list are
// ignored). A missing list is empty; a member that is not a list is refused.
std::vector<std::string> listed_ids(const Value& reply, const char* key, bool rejected)
{
    const Value* list = reply.get(key);
    // An explicit null is treated like an absent list, so the service may send either when it has
    // nothing to report.
    if (list == nullptr || list->is_null()) {
        return {};
    }
    if (!list->is_list()) {
        throw base::ValueError("event acknowledgement is invalid");
    }
    std::vector<std::string> ids;
    for (const Value& item : list->items()) {
        if (!rejected) {
            ids.push_back(id_text(&item));
        } else if (item.is_map()) {
            // A rejected entry without a usable event_id still adds an empty text, which then
            // fails the check against the batch instead of passing unnoticed.
            ids.push_back(id_text(item.get("event_id")));
        }
    }
    return ids;
}

} // namespace

std::int64_t retry_delay(std::int64_t attempt)
{
    // Limiting the exponent before the shift keeps the shift defined for large or negative
    // attempts. Attempt 0 waits 5 seconds, 3 waits 40 and 9 waits 2560; from 10 on the product is
    // 5120 and the cap of 3600 applies.
    const std::int64_t exponent = std::clamp<std::int64_t>(attempt, 0, 10);
    return std::min<std::int64_t>(3600, 5LL << exponent);
}

SyncService::SyncService(std::unique_ptr<SyncClient> client, SyncCache cache, SyncServiceSettings settings)
    : m_client(std::move(client)), m_cache(std::move(cache)), m_settings(std::move(settings))
{
    if (m_settings.staging_path.empty()) {
        m_settings.staging_path = m_settings.destination.parent_path() / "sync-snapshot.staging.json";
    }
    // validate_changes refuses a limit below 1, so a zero setting would otherwise make each page
    // request fail.
    m_settings.change_limit = std::clamp(m_settings.change_limit, 1, 500);
    m_settings.retry_attempt = std::max<std::int64_t>(0, m_settings.retry_attempt);
}

SyncResult SyncService::sync_once()
{
    try {
        if (m_client->token().empty()) {
            m_client->authenticate();
        }
        // The returned status is deliberately unused: events that could not be delivered stay for
        // later and do not stop the catalogue update. A malformed acknowledgement throws and does
        // end the pass.
        upload_pending_events();
        const Manifest manifest = validate_manifest(m_client->request_json("GET", "/app/sync/manifest"));
        const std::int64_t cursor = m_cache.current_cursor();
        // Cursor 0 means there is no base to add changes to. A cursor beyond the manifest's, say
        // 120 against 80, cannot be reconciled by reading forward, so the whole content is fetched
        // again.
        if (cursor == 0 || cursor > manifest.latest_cursor) {
            return replace_from_snapshot(manifest);
        }
        if (cursor < manifest.latest_cursor) {
            // The inner try turns an expired cursor into a full reload with the manifest already
            // at hand. Pages applied before the expiry do no harm, since the snapshot replaces
            // them.
            try {
                return pull_changes(manifest);
            } catch (const CursorExpiredError&) {
                return replace_from_snapshot(manifest);
            }
        }
        // The cursors agree here, but a different digest means the content does not, and no change
        // page would show the difference.
        if (m_cache.current_sha256() != manifest.snapshot_sha256) {
            return replace_from_snapshot(manifest);
        }
        // The cache is up to date but the file may not be, for example after a pass that failed
        // between storing and writing. Only the file is rebuilt, without fetching the snapshot
        // again.
        if (!fs::exists(m_settings.destination) || m_cache.published_sha256() != manifest.snapshot_sha256) {
            write_catalog();
        }
        return SyncResult{"current", cursor, 0, 0, ""};
    } catch (const RateLimitedError& error) {
        // The longer wait wins: if the service asks for 30 seconds and the attempt is 5, the
        // result is 160.
        return offline(std::max(error.retry_after(), retry_delay(m_settings.retry_attempt)), error.what());
    } catch (const SyncClientError& error) {
        return offline(retry_delay(m_settings.retry_attempt), error.what());
    } catch (const base::ValueError& error) {
        return offline(retry_delay(m_settings.retry_attempt), error.what());
    } catch (const base::FileSystemError& error) {
        return offline(retry_delay(m_settings.retry_attempt), error.what());
    } catch (const fs::filesystem_error& error) {
        return offline(retry_delay(m_settings.retry_attempt), error.what());
    }
}

SyncResult SyncService::offline(std::int64_t delay, const std::string& error)
{
    // Stays 0 in the result if even reading the cursor fails.
    std::int64_t cursor = 0;
    try {
        cursor = m_cache.current_cursor();
        m_cache.enqueue_retry("pull", Value(base::Map{{"cursor", cursor}, {"retry_after_seconds", delay}}),
                              m_settings.retry_attempt + 1, "", error);
    } catch (const std::exception&) {
        // The note is a record only; a pass that cannot store it still reports its result.
    }
    return SyncResult{"offline", cursor, 0, delay, error};
}

Value SyncService::upload_pending_events(int limit)
{
    const std::vector<Value> batch = pending_batch(m_cache, limit);
    if (batch.empty()) {
        return Value(base::Map{{"status", "current"}, {"processed", 0}});
    }
    // Kept apart from the reply because the ids are needed both to mark a failed attempt and to
    // check the acknowledgement.
    std::vector<std::string> batch_ids;
    for (const Value& event : batch) {
        batch_ids.push_back(event.get("event_id")->as_text());
    }
    Value reply;
    try {
        reply = m_client->request_json("POST", "/app/sync/events",
                                       Value(base::Map{{"events", Value::list(batch)}}));
    } catch (const std::exception& error) {
        // Client and file system errors are noted on the events and answered with "offline".
        // Anything else is thrown on with a bare `throw`, which keeps its real type so that the
        // handlers in sync_once can still tell it apart.
        const bool delivery_failure = dynamic_cast<const SyncClientError*>(&error) != nullptr ||
                                      dynamic_cast<const base::FileSystemError*>(&error) != nullptr;
        if (!delivery_failure) throw;
        mark_attempt(m_cache, batch_ids, m_settings.retry_attempt + 1, "", error.what());
        return Value(base::Map{{"status", "offline"}, {"processed", 0}});
    }
    if (!reply.is_map()) {
        throw base::ValueError("event acknowledgement is invalid");
    }
    std::vector<std::string> acknowledged = listed_ids(reply, "accepted", false);
    // Duplicates and rejections settle an event just as acceptance does. Three accepted, one
    // duplicate and one rejected give a processed count of 5.
    for (const char* key : {"duplicate", "rejected"}) {
        const std::vector<std::string> more = listed_ids(reply, key, std::string_view(key) == "rejected");
        acknowledged.insert(acknowledged.end(), more.begin(), more.end());
    }
    // The check covers all ids before the cache is touched, so a single unknown id leaves the
    // entire batch unsettled.
    for (const std::string& id : acknowledged) {
        if (std::find(batch_ids.begin(), batch_ids.end(), id) == batch_ids.end()) {
            throw base::ValueError("event acknowledgement contains unknown IDs");
        }
    }
    const Value empty = Value::list();
    const auto list = [&](const char* key) { const Value* v = reply.get(key); return v && v->is_list() ? *v : empty; };
    acknowledge(m_cache, list("accepted"), list("duplicate"), list("rejected"));
    return Value(base::Map{{"status", "uploaded"}, {"processed", static_cast<std::int64_t>(acknowledged.size())}});
}

SyncResult SyncService::replace_from_snapshot(const Manifest& manifest)
{
    // Declared before the download so that the staging file is removed on failure too, including
    // when parsing or storing throws.
    const StagingCleanup cleanup{m_settings.staging_path};
    m_client->download_snapshot(manifest, m_settings.staging_path);
    const Value snapshot = base::json::parse(base::read_file_limited(m_settings.staging_path, kMaxStagedBytes));
    const Value* version = snapshot.is_map() ? snapshot.get("snapshot_version") : nullptr;
    // A missing version becomes 0, which can never match because the manifest's is at least 1. An
    // unconvertible one gives an empty optional, which also differs.
    const std::optional<std::int64_t> number = version != nullptr ? contract_integer(*version) : 0;
    if (!snapshot.is_map() || number != manifest.snapshot_version) {
        throw base::ValueError("snapshot version does not match the manifest");
    }
    // The cursor stored is the manifest's latest, so the next changes are requested from that
    // point.
    const std::int64_t count =
        m_cache.replace_snapshot(snapshot, Value(manifest.latest_cursor), manifest.snapshot_sha256);
    write_catalog();
    return SyncResult{"snapshot", manifest.latest_cursor, count, 0, ""};
}

SyncResult SyncService::pull_changes(const Manifest& manifest)
{
    std::int64_t cursor = m_cache.current_cursor();
    std::int64_t changed = 0;
    // With cursor 100, latest 350 and a limit of 200, two pages could end at 300 and 350. The
    // cursor, not the number of items, decides when the loop is done.
    while (cursor < manifest.latest_cursor) {
        const std::string path = "/app/sync/changes?cursor=" + std::to_string(cursor) +
                                 "&limit=" + std::to_string(m_settings.change_limit);
        const Changes page =
            validate_changes(m_client->request_json("GET", path), Value(cursor), Value(m_settings.change_limit));
        // validate_changes accepts an unchanged next_cursor, but here it would request the same
        // page again without end.
        if (page.next_cursor <= cursor) {
            throw base::ValueError("sync change page did not advance the cursor");
        }
        // Each page is applied before the next is requested, so an error on a later page does not
        // undo the earlier ones.
        cursor = m_cache.apply_changes(Value::list(page.items), Value(page.next_cursor));
        changed += static_cast<std::int64_t>(page.items.size());
        if (!page.has_more) break;
    }
    // Reached when the service reports no more pages too early; throwing here keeps the manifest's
    // digest from being recorded for incomplete content.
    if (cursor < manifest.latest_cursor) {
        throw base::ValueError("sync changes ended before the manifest cursor");
    }
    m_cache.mark_snapshot_sha256(manifest.snapshot_sha256);
    write_catalog();
    return SyncResult{"incremental", cursor, changed, 0, ""};
}

void SyncService::synchronise_images()
{
    std::map<std::string, std::string> files; // file name → the last reference naming it
    for (const Value& topic : m_cache.entities("topic")) {
        for (const std::string& reference : image_references(topic)) {
            if (const std::optional<std::string> file = referenced_sync_file(reference)) {
                // Keyed by file name, so an image shared by several topics is checked and fetched
                // once.
                files[*file] = reference;
            }
        }
    }
    const fs::path folder = m_settings.asset_root / "sync";
    for (const auto& [file, reference] : files) {
        const fs::path target = folder / base::utf8_path(file);
        std::error_code error;
        // An existing file counts only if its content still hashes to its name; a damaged one is
        // downloaded again. For a missing file the first test is false, so nothing is hashed.
        if (fs::is_regular_file(target, error) && base::sha256_file_hex(target) == file.substr(0, 64)) {
            continue;
        }
        m_client->download_asset(reference, target);
    }
}

void SyncService::write_catalog()
{
    // Images come first: if a download throws, the catalogue file is not rewritten to refer to an
    // image that is absent.
    synchronise_images();
    materialize_catalog(m_cache, m_settings.destination,
                        CatalogInputs{m_settings.base_catalog_path, m_settings.asset_root, m_settings.normalize});
    // Must stay last. Recorded earlier, the digest would make a failed write look published, and
    // sync_once would not rebuild the file while it exists.
    m_cache.mark_published_sha256(m_cache.current_sha256());
}

std::unique_ptr<SyncService> create_default_service(const DefaultSyncSetup& setup)
{
    const fs::path folder = setup.app_dir / base::utf8_path(SYNC_DATA_FOLDER);
    // The device id and the cache file are both placed in this folder, so it must exist before
    // either is opened.
    fs::create_directories(folder);
    SyncClientSettings client;
    client.base_url = api_base_url(setup.env);
    client.device_id = load_or_create_device_id(folder / base::utf8_path(DEVICE_ID_FILE_NAME));
    client.opener = std::make_shared<platform::CurlHttpsOpener>(platform::HttpsSettings::from_environment(setup.env));
    client.cancel = setup.cancel;
    // The change limit and retry attempt keep their defaults, 200 and 0, so an ordinary failure of
    // this service asks for a wait of 5 seconds.
    SyncServiceSettings settings;
    settings.destination = setup.synced_catalog_path;
    settings.base_catalog_path = setup.catalog_path;
    settings.staging_path = folder / "snapshot.staging.json";
    settings.asset_root = setup.app_dir / "assets";
    settings.normalize = setup.normalize;
    return std::make_unique<SyncService>(std::make_unique<SyncClient>(std::move(client)),
                                         SyncCache::open(folder / base::utf8_path(CACHE_FILE_NAME)),
                                         std::move(settings));
}

} // namespace zedo::services::sync
