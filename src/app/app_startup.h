#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <functional>

#include "base/value.h"
#include "platform/environment.h"
#include "services/program_update/program_update_run.h"
#include "shell/catalog_store.h"
#include "shell/ui/subject_selector.h"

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

/// What the common steps of a start make for the selector window: its set-up and where the catalogue lives.
struct PreparedSelector {
    shell::SelectorSetup setup;
    shell::CatalogLocation location;
};

/// The steps every start of the application shares: content root, typography, catalogue, selector catalogue
/// (then passed to `narrow` when given), home configurations and the selector's account and update parts. No
/// window exists yet. Throws when the catalogue cannot be created or read.
PreparedSelector prepare_selector(QApplication& application, const StartupOptions& options = {},
                                  const std::function<void(shell::SelectorCatalog&)>& narrow = {});

/// Runs the start-up in its order: content root, typography, catalogue, selector catalogue, home
/// configurations, taskbar identity, the selector window (shown), the health marker, the catalogue
/// synchronisation pass (when switched on) and the learning-record uploader. Throws when the
/// catalogue cannot be created or read; no window exists then.
std::unique_ptr<shell::SubjectSelectorApp> start_application(QApplication& application,
                                                             const StartupOptions& options = {});

} // namespace zedo::app
