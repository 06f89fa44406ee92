#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launch.h"
#include "launcher/launcher_events.h"
#include "services/program_update/program_update_store.h"

namespace zedo::platform {
class HttpsOpener;
}

namespace zedo::launcher {

/// What the worker needs besides the installation folder; the defaults are the product's.
struct LauncherWorkerSettings {
    services::ProgramUpdateStoreOptions store;
    LaunchSettings launch;
    /// The HTTPS layer of the update check; the real client when null.
    platform::HttpsOpener* opener = nullptr;
};

/// The launcher's worker: opens the update store of `install_root`, runs the non-strict update check, reports
/// "starting" with the version to run, starts it (with the health check and roll-backs) and reports "done";
/// any error is reported as an "error" event instead. Never throws. Returns the started process id, or 0.
platform::ProcessId run_launcher_worker(const std::filesystem::path& install_root,
                                        const std::vector<std::string>& app_arguments, const LauncherCallback& progress,
                                        const LauncherWorkerSettings& settings = {});

} // namespace zedo::launcher
