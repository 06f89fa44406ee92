/*
 * Runs a manual update check on a worker thread and turns its course into events that the
 * interface thread collects. The store's progress reports and the final outcome pass through one
 * mutex-protected queue, so the two threads share no other state here. The final event is then
 * compared with the running version to choose between a failure text, an up-to-date text and a
 * restart. For a restart, the installation's launcher is started as a detached process with an
 * adjusted environment.
 */
#include "services/program_update/program_update_run.h"

#include <cstdio>
#include <system_error>

#include "base/paths.h"
#include "services/program_update/program_health.h"

namespace zedo::services {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCheckFailedHeading = "检查更新失败";
constexpr const char* kCheckFailedMessage = "网络连接或更新校验失败，请稍后重试。";
constexpr const char* kUpToDateHeading = "已是最新版本";

// State and error stay empty, so the event does not count as final as long as the store reports
// none of the final phase names.
ProgramUpdateEvent progress_event(const ProgramUpdateProgress& progress)
{
    ProgramUpdateEvent event;
    event.phase = progress.phase;
    event.downloaded = progress.downloaded;
    event.total = progress.total;
    return event;
}

ProgramUpdateEvent error_event(std::string message, std::string type)
{
    ProgramUpdateEvent event;
    event.phase = "error";
    event.error = std::move(message);
    event.error_type = std::move(type);
    return event;
}

} // namespace

void ProgramUpdateEventQueue::put(ProgramUpdateEvent event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

std::vector<ProgramUpdateEvent> ProgramUpdateEventQueue::take_all()
{
    std::lock_guard lock(m_mutex);
    // Events are moved out rather than copied. Clearing happens under the same lock, so an event
    // put meanwhile waits and appears in the next call instead of being lost.
    std::vector<ProgramUpdateEvent> events(std::make_move_iterator(m_events.begin()),
                                           std::make_move_iterator(m_events.end()));
    m_events.clear();
    return events;
}

ProgramUpdateStoreFactory default_program_update_store_factory()
{
    return [](const fs::path& install_root) { return std::make_unique<ProgramUpdateStore>(install_root); };
}

void run_program_update_check(const ProgramUpdateStoreFactory& factory, const fs::path& install_root,
                              ProgramUpdateEventQueue& queue, platform::HttpsOpener* opener)
{
    // The factory runs inside the try block, so a store that cannot be constructed also ends in an
    // "error" event. The queue is captured by reference and must outlive this call.
    try {
        const std::unique_ptr<ProgramUpdateStore> store = factory(install_root);
        // The last argument asks for a strict check. A non-strict one would return the active
        // version after a failure, and the user would be told that the program is up to date.
        const ProgramVersion state = store->check_and_update(
            [&queue](const ProgramUpdateProgress& progress) { queue.put(progress_event(progress)); }, opener, true);
        // "complete" is also sent when nothing was installed; the state is then the version
        // already active, and program_update_completion tells the two apart.
        ProgramUpdateEvent complete;
        complete.phase = "complete";
        complete.state = state;
        queue.put(std::move(complete));
    } catch (const std::exception& error) {
        queue.put(error_event(error.what(), error_type_name(error)));
    } catch (...) {
        queue.put(error_event("unknown failure", "Error"));
    }
}

std::string program_update_phase_text(const std::string& phase)
{
    if (phase == "retrying")
        return "正在重新连接更新服务器…";
    if (phase == "downloading")
        return "正在下载新版本…";
    if (phase == "installing")
        return "正在校验并安装更新…";
    if (phase == "restarting")
        return "更新完成，正在重新启动…";
    return "正在检查软件更新…";
}

std::string program_update_download_detail(std::uint64_t downloaded, std::uint64_t total)
{
    // The buffer suffices for the largest inputs: 2^64 bytes print as 17592186044416.0, so the
    // text has at most 38 characters. As an example, 1572864 of 10485760 bytes gives "1.5 / 10.0
    // MB".
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f MB", static_cast<double>(downloaded) / 1048576.0,
                  static_cast<double>(total) / 1048576.0);
    return text;
}

ProgramUpdateCompletion program_update_completion(const ProgramUpdateEvent& final_event,
                                                  const std::string& running_version)
{
    using Kind = ProgramUpdateCompletion::Kind;
    // The state is tested along with the phase because it is dereferenced below.
    if (final_event.phase != "complete" || !final_event.state) {
        return {Kind::failed, kCheckFailedHeading, kCheckFailedMessage};
    }
    try {
        if (!version_newer(final_event.state->version, running_version)) {
            return {Kind::up_to_date, kUpToDateHeading, "当前软件版本 v" + running_version};
        }
    } catch (const ProgramUpdateError&) {
        // A version text that cannot be compared offers no safe restart.
        return {Kind::failed, kCheckFailedHeading, kCheckFailedMessage};
    }
    return {Kind::restart, {}, {}};
}

std::string launcher_entry_name()
{
#ifdef _WIN32
    return "KarvoZEDO.exe";
#else
    return "KarvoZEDO";
#endif
}

platform::ProcessId restart_installed_program(const fs::path& install_root,
                                              const std::map<std::string, std::string>& environment)
{
    // The folder is resolved once and used for the launcher path, the working folder and the
    // content root, so the three agree.
    const fs::path folder = base::_resolved(install_root);
    const fs::path launcher = folder / base::utf8_path(launcher_entry_name());
    std::error_code error;
    // With the error_code form, a path that cannot be examined gives false and is reported as a
    // missing launcher.
    if (!fs::is_regular_file(launcher, error)) {
        throw base::FileSystemError(std::string(LAUNCHER_MISSING_MESSAGE));
    }
    std::map<std::string, std::string> child_environment = environment;
    // Assignment overwrites an inherited value, and the erase below keeps this process's health
    // file setting from reaching the launcher. The caller's map is left unchanged.
    child_environment[std::string(CONTENT_ROOT_ENV)] = base::path_utf8(folder);
    child_environment.erase(std::string(HEALTH_FILE_ENV));
    platform::ProcessOptions options;
    options.arguments = {base::path_utf8(launcher)};
    options.environment = std::move(child_environment);
    options.working_folder = folder;
    return platform::start_detached(options);
}

} // namespace zedo::services
