#pragma once

// Finding the installation folder and adopting an installation that was set up without a launcher: the old
// entry executable becomes the baseline application and the launcher takes its name.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/environment.h"
#include "services/program_update/program_update_run.h"

namespace zedo::launcher {

/// The launcher's executable name in an installation folder ("KarvoZEDO.exe" on Windows); the application
/// restarts through the same name.
using services::launcher_entry_name;

/// Installation folders named by the current user's uninstall entries (display names containing
/// "等级考试题库" or "Tollan Auto Update") and the default per-user folder, kept when they hold both the
/// launcher's entry name and `subject_catalog.json`; resolved, without duplicates, sorted.
std::vector<std::filesystem::path> installation_candidates(const platform::UninstallEntryProvider& registry,
                                                           const platform::EnvLookup& env = platform::process_env);

/// Adopts `folder` once: keeps a backup of the old entry, makes it the baseline application, renames a copy of
/// `launcher_path` over the entry and writes `program_bootstrap.json`. Returns the resolved folder; an
/// already adopted folder is returned unchanged. base::UserFacingError with the Chinese message when the
/// folder cannot be adopted.
std::filesystem::path adopt_installation(const std::filesystem::path& folder,
                                         const std::filesystem::path& launcher_path,
                                         const std::string& baseline_version = "1.1.4");

} // namespace zedo::launcher
