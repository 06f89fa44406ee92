#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "platform/environment.h"
#include "services/program_update_run.h"

class QApplication;
class QObject;

namespace zedo::shell {
class SignInPrompt;
class SubjectSelectorApp;
} // namespace zedo::shell

namespace zedo::app {

/// The taskbar identity of the process.
inline constexpr const char* WINDOWS_APP_USER_MODEL_ID = "Karvo.ZEDO.QuestionBank";

/// `APP_DIR`: the folder named by `KARVO_ZEDO_CONTENT_ROOT` when it is set and not blank, else the
/// executable's folder; links resolved in both cases.
std::filesystem::path resolve_app_dir(const platform::EnvLookup& env, const std::filesystem::path& executable_dir);

/// When `KARVO_ZEDO_HEALTH_FILE` is set and not blank, writes the health marker (version and pid) at the first idle moment after the
/// root window was shown. A failed write is reported on the error stream and leaves the program running.
void schedule_health_marker(QObject* root, const platform::EnvLookup& env = platform::process_env);

/// What the start-up may take from its caller instead of the defaults.
struct StartupOptions {
    platform::EnvLookup env = platform::process_env;
    std::optional<std::filesystem::path> executable_dir; ///< default: the running executable's folder
    std::shared_ptr<shell::SignInPrompt> sign_in_prompt;  ///< default: the sign-in dialog
    /// Makes the program update store of "检查更新"; default: the product's store (built-in origin and key).
    services::ProgramUpdateStoreFactory program_update_store;
};

/// Runs the start-up in its order: content root, typography, catalogue, selector catalogue, home
/// configurations, taskbar identity, the selector window (shown), the health marker. Throws when the
/// catalogue cannot be created or read; no window exists then.
std::unique_ptr<shell::SubjectSelectorApp> start_application(QApplication& application,
                                                             const StartupOptions& options = {});

} // namespace zedo::app
