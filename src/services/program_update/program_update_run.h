#pragma once

// The manual program update of the running application, without its windows: the events that the worker hands
// to the interface thread, the worker itself, what a finished run means for the user, and the start of the
// installation's launcher that takes over once a newer version is ready.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "services/program_update/program_update_store.h"

namespace zedo::platform {
class HttpsOpener;
}

namespace zedo::services {

/// The restart is refused while a window besides the homes, the update dialog and the notes is open.
inline constexpr std::string_view HOME_NOT_IDLE_MESSAGE = "请先结束正在进行的作答并关闭其他对话框，再检查更新。";
/// An open note could not be saved before the restart.
inline constexpr std::string_view NOTES_NOT_SAVED_MESSAGE = "笔记尚未保存，请保存笔记后重新检查更新。";
/// The installation folder has no launcher to restart through.
inline constexpr std::string_view LAUNCHER_MISSING_MESSAGE = "找不到软件启动器，请重新安装最新版后重试。";

/// A refusal of the restart preparation; its message is shown to the user as it stands.
class RestartRefusedError : public base::Error {
public:
    using Error::Error;
};

/// One event of a run: a progress report of the store ("checking", "retrying", "downloading", "installing"),
/// "restarting" with the version, or the final "complete" (with the version to run) or "error" (with the
/// failure's message and type name).
struct ProgramUpdateEvent {
    std::string phase;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    std::optional<ProgramVersion> state;
    std::string version;
    std::string error;
    std::string error_type;

    /// True for "complete" and "error", the last event of a run.
    bool final() const { return phase == "complete" || phase == "error"; }
};

/// A first-in first-out queue of events, safe between the worker and the interface thread. It is shared, so a
/// worker that outlives its controller still has somewhere to put its events.
class ProgramUpdateEventQueue {
public:
    void put(ProgramUpdateEvent event);
    /// Every queued event, oldest first; the queue is empty afterwards.
    std::vector<ProgramUpdateEvent> take_all();

private:
    std::mutex m_mutex;
    std::deque<ProgramUpdateEvent> m_events;
};

/// Makes the store of an installation folder; called on the worker thread.
using ProgramUpdateStoreFactory =
    std::function<std::unique_ptr<ProgramUpdateStore>(const std::filesystem::path& install_root)>;

/// The product's store: default data folder, built-in origin and key.
ProgramUpdateStoreFactory default_program_update_store_factory();

/// The worker's whole job: makes the store, runs the strict check with the queue as progress callback and puts
/// exactly one final event ("complete" with the version, or "error" with any failure). `opener` replaces the
/// real HTTPS client when given. Never throws.
void run_program_update_check(const ProgramUpdateStoreFactory& factory, const std::filesystem::path& install_root,
                              ProgramUpdateEventQueue& queue, platform::HttpsOpener* opener = nullptr);

/// The status text of a phase; the "checking" text for a phase without one of its own.
std::string program_update_phase_text(const std::string& phase);

/// "%.1f / %.1f MB" of a download (bytes divided by 1048576).
std::string program_update_download_detail(std::uint64_t downloaded, std::uint64_t total);

/// What the end of a run means.
struct ProgramUpdateCompletion {
    enum class Kind { failed, up_to_date, restart };
    Kind kind = Kind::failed;
    /// The heading and message of the dialog; empty for a restart.
    std::string heading;
    std::string message;
};

/// The outcome of a final event for the running version: any error is "检查更新失败"; a version that is not
/// newer than the running one is "已是最新版本"; a newer one asks for the restart.
ProgramUpdateCompletion program_update_completion(const ProgramUpdateEvent& final_event,
                                                  const std::string& running_version);

/// The heading shown when the restart preparation or the launcher start failed.
inline constexpr std::string_view RESTART_FAILED_HEADING = "更新已准备好，重启失败";

/// Starts the installation's launcher without arguments and without waiting for it: working folder the resolved
/// installation folder, the caller's environment with KARVO_ZEDO_CONTENT_ROOT set to that folder and
/// KARVO_ZEDO_HEALTH_FILE removed. A missing launcher raises FileSystemError with LAUNCHER_MISSING_MESSAGE.
platform::ProcessId
restart_installed_program(const std::filesystem::path& install_root,
                          const std::map<std::string, std::string>& environment = platform::process_environment());

/// The launcher's executable name in an installation folder ("KarvoZEDO.exe" on Windows, "KarvoZEDO" here).
std::string launcher_entry_name();

} // namespace zedo::services
