/*
 * Finds folders that hold an installation and converts one so that the launcher stands under the
 * entry name. Candidates come from uninstall entries and the per-user default, and only folders
 * with both expected files remain. Adoption saves the old entry twice, as backup and as
 * application, before the launcher replaces it. The bootstrap record is written last, so an
 * interrupted adoption is taken up again on the next call.
 */
#include "launcher/installation.h"

#include <algorithm>
#include <system_error>

#include "base/atomic_file.h"
#include "base/atomic_json.h"
#include "base/errors.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/value.h"
#include "services/program_update/program_update_store.h"

namespace zedo::launcher {
namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Looks at the path itself without following a symbolic link, so a link with a missing target
// still counts as present.
bool present(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

void copy_with_times(const fs::path& from, const fs::path& to)
{
    base::atomic_copy_file(from, to);
    // The copy gets the source's modification time, which replaces the time of copying.
    fs::last_write_time(to, fs::last_write_time(from));
}

void install_launcher(const fs::path& folder, const fs::path& launcher_path, const std::string& baseline_version)
{
    // The temporary file lies in the target folder so that the rename stays on one volume and
    // swaps the entry in a single step.
    const fs::path temporary = folder / base::utf8_path(".launcher-" + base::uuid4_hex() +
                                                        (launcher_entry_name().ends_with(".exe") ? ".exe" : ""));
    try {
        fs::copy_file(launcher_path, temporary);
        fs::rename(temporary, folder / base::utf8_path(launcher_entry_name()));
        base::Map bootstrap;
        bootstrap.set("baseline_version", baseline_version);
        bootstrap.set("schema_version", 1);
        base::atomic_json(folder / "program_bootstrap.json", base::Value(std::move(bootstrap)));
    } catch (...) {
        std::error_code ignored;
        // After a successful rename there is nothing left to remove; the error code overload keeps
        // a failed removal from replacing the exception being rethrown.
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace

std::vector<fs::path> installation_candidates(const platform::UninstallEntryProvider& registry,
                                              const platform::EnvLookup& env)
{
    std::vector<fs::path> folders;
    for (const platform::UninstallEntry& entry : registry.current_user_entries()) {
        if (entry.display_name.find("等级考试题库") != std::string::npos ||
            entry.display_name.find("Tollan Auto Update") != std::string::npos) {
            folders.push_back(base::utf8_path(entry.install_location));
        }
    }
    // An unset LOCALAPPDATA leaves the folder relative to the current folder.
    folders.push_back(base::utf8_path(env("LOCALAPPDATA").value_or("")) / "Programs" /
                      base::utf8_path("卡沃等级考试题库系统"));
    std::vector<fs::path> kept;
    for (const fs::path& folder : folders) {
        if (is_file(folder / base::utf8_path(launcher_entry_name())) && is_file(folder / "subject_catalog.json")) {
            kept.push_back(base::_resolved(folder));
        }
    }
    // unique drops only neighbouring duplicates, so the resolved paths must be sorted first.
    std::sort(kept.begin(), kept.end(),
              [](const fs::path& a, const fs::path& b) { return base::path_utf8(a) < base::path_utf8(b); });
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

fs::path adopt_installation(const fs::path& folder_in, const fs::path& launcher_path,
                            const std::string& baseline_version)
{
    const fs::path folder = base::_resolved(folder_in);
    std::error_code error;
    if (!is_file(folder / "subject_catalog.json") || !fs::is_directory(folder / "assets", error)) {
        throw base::UserFacingError("not_installation", "所选目录不是已安装的题库软件");
    }
    const fs::path app = folder / base::utf8_path(services::app_entry_name());
    // Both must exist: a bootstrap record without the application does not count as adopted.
    if (present(folder / "program_bootstrap.json") && present(app)) {
        return folder;
    }
    const fs::path entry = folder / base::utf8_path(launcher_entry_name());
    if (!is_file(entry)) {
        throw base::UserFacingError("program_missing", "未找到原软件程序");
    }
    // Here the entry is the running launcher itself, and copying it would make the launcher its
    // own application.
    if (base::_resolved(launcher_path) == base::_resolved(entry) && !present(app)) {
        throw base::UserFacingError("program_overwritten", "原程序已被覆盖，请先恢复原程序，再运行接入工具");
    }
    const fs::path backup = folder / "program_migration_backup";
    fs::create_directory(backup);
    // On a repeated run the entry may already be the launcher, so an existing backup or
    // application is never overwritten.
    if (!present(backup / base::utf8_path(launcher_entry_name()))) {
        copy_with_times(entry, backup / base::utf8_path(launcher_entry_name()));
    }
    if (!present(app)) {
        copy_with_times(entry, app);
    }
    install_launcher(folder, launcher_path, baseline_version);
    return folder;
}

} // namespace zedo::launcher
