/*
 * Runs update check and program start in sequence and turns their progress, success or failure
 * into events for one callback.
 */
#include "launcher/launcher_worker.h"

namespace zedo::launcher {

platform::ProcessId run_launcher_worker(const std::filesystem::path& install_root,
                                        const std::vector<std::string>& app_arguments, const LauncherCallback& progress,
                                        const LauncherWorkerSettings& settings)
{
    const auto emit = [&progress](LauncherEvent event) {
        if (progress) {
            progress(event);
        }
    };
    try {
        // The store is opened inside the try block, so a failure here is also reported as an
        // "error" event.
        services::ProgramUpdateStore store(install_root, settings.store);
        const services::ProgramVersion version = store.check_and_update(
            [&emit](const services::ProgramUpdateProgress& step) { emit(event_of(step)); }, settings.opener, false);
        // Sent before the launch because launch_program itself reports no "starting" event when it
        // runs the baseline.
        emit(LauncherEvent{"starting", 0, 0, version.version, {}});
        const platform::ProcessId pid = launch_program(store, version, app_arguments, progress, settings.launch);
        emit(LauncherEvent{"done", 0, 0, {}, {}});
        return pid;
    } catch (const std::exception& error) {
        emit(LauncherEvent{"error", 0, 0, {}, error.what()});
        return 0;
    }
}

} // namespace zedo::launcher
