#pragma once

// The once-per-start catalogue synchronisation pass, run on its own thread a moment after the root window
// exists, so that the application never waits for it.

#include <functional>
#include <memory>
#include <optional>

#include "platform/environment.h"

class QObject;

namespace zedo::platform {
class CancelToken;
}

namespace zedo::services::sync {

class SyncService;
struct SyncResult;

/// Makes the service of the pass; the token stops its requests when the root window goes.
using SyncServiceFactory =
    std::function<std::unique_ptr<SyncService>(std::shared_ptr<const platform::CancelToken> cancel)>;

/// Told the result of the pass, on the pass's thread (tests and logging).
using SyncResultObserver = std::function<void(const SyncResult& result)>;

/// When `enabled` (default: KARVO_SYNC_ENABLED is "1" in `env`) starts, `delay_ms` (not below 0) after the call,
/// the thread "catalog-sync": it makes the service with `factory`, runs one pass, tells `observer` and closes
/// the cache whatever happened. Switched off nothing happens at all. When `root` is destroyed a pass still
/// running is cancelled and awaited, so the thread never outlives the window.
void start_background_sync(QObject* root, SyncServiceFactory factory, std::optional<bool> enabled = std::nullopt,
                           int delay_ms = 800, SyncResultObserver observer = {},
                           const platform::EnvLookup& env = platform::process_env);

} // namespace zedo::services::sync
