#include "launcher/launch.h"

#include <optional>
#include <system_error>
#include <thread>

#include "base/atomic_json.h"
#include "base/paths.h"
#include "base/value.h"
#include "platform/environment.h"
#include "services/program_update/program_health.h"

namespace zedo::launcher {
namespace fs = std::filesystem;

namespace {

// The marker is removed when a start ends, whatever its outcome.
struct MarkerGuard {
    fs::path path;
    ~MarkerGuard()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

void emit(const LauncherCallback& progress, LauncherEvent event)
{
    if (progress) {
        progress(event);
    }
}

platform::ProcessOptions start_options(const services::ProgramUpdateStore& store,
                                       const services::ProgramVersion& version,
                                       const std::vector<std::string>& arguments, const fs::path& marker,
                                       bool health_check)
{
    std::map<std::string, std::string> environment = platform::process_environment();
    environment[std::string(services::CONTENT_ROOT_ENV)] = base::path_utf8(store.install_root());
    if (health_check) {
        environment[std::string(services::HEALTH_FILE_ENV)] = base::path_utf8(marker);
    } else {
        environment.erase(std::string(services::HEALTH_FILE_ENV));
    }
    platform::ProcessOptions options;
    options.arguments.push_back(base::path_utf8(version.root / base::utf8_path(services::app_entry_name())));
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = std::move(environment);
    options.working_folder = store.install_root();
    return options;
}

bool healthy(const fs::path& marker, const std::string& version, platform::ProcessId pid)
{
    const std::optional<services::HealthMarker> seen = services::read_health_marker(marker);
    return seen && seen->version == version && seen->pid == pid && platform::process_running(pid);
}

// Polls the marker until the child reports healthy (true), ends or runs out of time (false).
bool wait_for_health(const fs::path& marker, const std::string& version, platform::ProcessId pid,
                     const LaunchSettings& settings)
{
    const auto deadline = std::chrono::steady_clock::now() + settings.timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!platform::process_running(pid)) {
            return false;
        }
        if (healthy(marker, version, pid)) {
            return true;
        }
        std::this_thread::sleep_for(settings.poll_interval);
    }
    return false;
}

// The start of an installed update: the child when it reported healthy, else the error for the roll-back.
std::optional<platform::ProcessId> start_checked(const services::ProgramUpdateStore& store,
                                                 const services::ProgramVersion& version,
                                                 const std::vector<std::string>& arguments,
                                                 const LauncherCallback& progress, const LaunchSettings& settings,
                                                 std::string& failure)
{
    const MarkerGuard marker{services::fresh_health_marker_path(store.data_root())};
    platform::ProcessId pid = 0;
    try {
        pid = platform::start_detached(start_options(store, version, arguments, marker.path, true));
    } catch (const std::exception& error) {
        failure = error.what();
        return std::nullopt;
    }
    emit(progress, LauncherEvent{"starting", 0, 0, version.version, {}});
    if (wait_for_health(marker.path, version.version, pid, settings)) {
        return pid;
    }
    if (platform::process_running(pid)) {
        // A child that does not end within the grace period is killed with its whole process tree, so the
        // broken version never keeps running next to the one started instead.
        platform::terminate_process_tree(pid, settings.terminate_grace);
    }
    failure = "新版本启动校验失败 " + version.version;
    return std::nullopt;
}

} // namespace

platform::ProcessId launch_program(services::ProgramUpdateStore& store, const services::ProgramVersion& version,
                                   const std::vector<std::string>& arguments, const LauncherCallback& progress,
                                   const LaunchSettings& settings)
{
    if (version.root == store.install_root()) {
        // The baseline has no health check: it gets no marker, and an inherited one is removed.
        return platform::start_detached(start_options(store, version, arguments, {}, false));
    }
    std::string failure;
    const std::optional<platform::ProcessId> pid =
        start_checked(store, version, arguments, progress, settings, failure);
    if (pid) {
        return *pid;
    }
    return _rollback_launch(store, version, arguments, progress, settings, LaunchCheckError(failure));
}

platform::ProcessId _rollback_launch(services::ProgramUpdateStore& store, const services::ProgramVersion& failed,
                                     const std::vector<std::string>& arguments, const LauncherCallback& progress,
                                     const LaunchSettings& settings, const std::exception& error)
{
    try {
        store._log(error);
    } catch (const std::exception&) {
        // A log that cannot be written does not stop the roll-back.
    }
    try {
        store.rollback(failed.version);
        base::Map record;
        record.set("version", failed.version);
        base::atomic_json(store.data_root() / "failed.json", base::Value(std::move(record)));
    } catch (const std::exception&) {
        // The pointer or the record could not be written; the version to start is decided below all the same.
    }
    emit(progress, LauncherEvent{"rollback", 0, 0, {}, {}});
    services::ProgramVersion next = store.current();
    if (next.version == failed.version) {
        next = services::ProgramVersion{store.baseline_version(), store.install_root()};
    }
    return launch_program(store, next, arguments, progress, settings);
}

} // namespace zedo::launcher
