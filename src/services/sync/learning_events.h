#pragma once

// Device learning events: answers and other learning facts bound to the installation's device id and a hashed
// user reference (not to the signed-in account). They are written only while catalogue synchronisation is
// switched on, kept in the `learning_outbox` table of the sync cache, and sent by the synchronisation pass.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value.h"
#include "platform/environment.h"

namespace zedo::services::sync {

class SyncCache;

inline constexpr std::string_view EVENT_TYPES[] = {"answer", "wrong_question", "favorite", "progress", "study_time"};
inline constexpr std::size_t MAX_PAYLOAD_BYTES = 16384;
inline constexpr int SCHEMA_VERSION = 1;

/// An event that cannot be stored.
class EventValidationError : public base::ValueError {
public:
    using ValueError::ValueError;
};

using Clock = std::chrono::system_clock;

/// Validates one event and stores it as "pending"; returns its id (a new version-4 UUID unless `event_id` is
/// given). The event time defaults to `now`, which defaults to the current time; an event more than five minutes
/// after `now`, a device id of other than 24 to 128 characters, an unknown type, a payload that is not a map or
/// whose canonical JSON passes MAX_PAYLOAD_BYTES fails with EventValidationError. A repeated id fails.
std::string append_event(const SyncCache& cache, std::string_view event_type, const base::Value& payload,
                         std::string_view device_id, std::string_view user_ref,
                         std::optional<Clock::time_point> occurred_at = std::nullopt,
                         std::optional<Clock::time_point> now = std::nullopt,
                         std::optional<std::string> event_id = std::nullopt);

/// The pending events as sent ({event_id, device_id, user_ref, event_type, occurred_at, schema_version,
/// payload}), at most `limit` clamped to 1..200, oldest first (then by id).
std::vector<base::Value> pending_batch(const SyncCache& cache, int limit);

/// Settles one acknowledgement in one transaction: `accepted` ids become "acknowledged", `duplicate` ids
/// "duplicate" (errors cleared), and each map of `rejected` quarantines its `event_id` with its `code` (first
/// 100 characters; "rejected" when missing). Other items are ignored.
void acknowledge(const SyncCache& cache, const base::Value& accepted, const base::Value& duplicate,
                 const base::Value& rejected);

/// Records a failed delivery on those of `event_ids` still pending: attempts (not below 0), the next-attempt
/// text and the error (first 200 characters), in one transaction.
void mark_attempt(const SyncCache& cache, const std::vector<std::string>& event_ids, std::int64_t attempts,
                  std::string_view next_attempt, std::string_view last_error);

/// Stores one event in `app_dir`/sync_data's cache when synchronisation is switched on, with the device id of
/// its `device.id`; returns the new id, or empty text when switched off (touching no file) or when anything
/// fails. Never throws.
std::string record_event_safely(const std::filesystem::path& app_dir, std::string_view event_type,
                                const base::Value& payload, std::string_view user_ref = "local-user",
                                const platform::EnvLookup& env = platform::process_env) noexcept;

} // namespace zedo::services::sync
