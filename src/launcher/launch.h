#pragma once

// Starting the application of a chosen version, with the start-up health check for installed updates and the
// roll-back to the previous version or the baseline when that check fails.

#include <chrono>
#include <string>
#include <vector>

#include "launcher/launcher_events.h"
#include "platform/process.h"
#include "services/program_update/program_update_store.h"

namespace zedo::launcher {

/// The health check's timings. The defaults are the product's; tests shorten them.
struct LaunchSettings {
    std::chrono::milliseconds timeout{60000};
    std::chrono::milliseconds poll_interval{100};
    /// How long a child that was asked to end may take before it is killed.
    std::chrono::milliseconds terminate_grace{10000};
};

/// Starts the application of `version` with `arguments` (installation folder as working folder,
/// KARVO_ZEDO_CONTENT_ROOT set to it). An installed update also gets a fresh KARVO_ZEDO_HEALTH_FILE and must
/// report healthy in time, else it is ended, rolled back, recorded in `failed.json` and the previous version
/// (or the baseline) is started instead. The baseline gets no marker and no check; a failure to start it
/// propagates. Returns the running child's process id.
platform::ProcessId launch_program(services::ProgramUpdateStore& store, const services::ProgramVersion& version,
                                   const std::vector<std::string>& arguments = {},
                                   const LauncherCallback& progress = {}, const LaunchSettings& settings = {});

/// The roll-back after a failed start of `failed`: logs `error`, rolls the store back, records the version in
/// `failed.json`, reports "rollback" and starts what is current afterwards (the baseline when that is still
/// the failed version).
platform::ProcessId _rollback_launch(services::ProgramUpdateStore& store, const services::ProgramVersion& failed,
                                     const std::vector<std::string>& arguments, const LauncherCallback& progress,
                                     const LaunchSettings& settings, const std::exception& error);

/// The error that ends a failed health check.
class LaunchCheckError : public base::Error {
public:
    using Error::Error;
};

} // namespace zedo::launcher
