#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "base/value.h"
#include "platform/environment.h"

// The per-user data folder, the display information about installed subject versions, and `app_state.json`.
namespace zedo::services {

/// The version information shown in the selector and as the home's badge.
struct SubjectVersionInfo {
    std::string subject_code;
    std::int64_t version = 0;  ///< 0 for content that is not an installed release
    std::string tag;
    std::string release_notes;
    std::string published_at;
    bool operator==(const SubjectVersionInfo&) const = default;
};

/// `KarvoZEDO` in the per-user local application-data folder (platform::UserFolder::LocalAppData). Raises
/// base::FileSystemError when no such folder can be named.
std::filesystem::path default_update_data_root(const platform::EnvLookup& env = platform::process_env);

/// The information of the content that ships with the program ("<code>-内置版").
SubjectVersionInfo bundled_subject_version_info(const std::string& subject_code);

/// The information of the installed release named by <data folder>/subject_updates/<code>/current.json, for
/// display only (content is not validated); the built-in information when the pointer is not usable.
SubjectVersionInfo load_subject_version_info(const std::filesystem::path& data_folder, const std::string& subject_code);

/// The state map {schema_version 1, selected_subject_code}; a missing, corrupt or foreign file gives an empty code.
base::Value load_app_state(const std::filesystem::path& path, const std::set<std::string>& valid_codes);

/// Writes the state with this code (sorted keys, two-space indentation, final newline) and returns it. A code
/// outside `valid_codes` raises base::ValueError and nothing is written. Whatever stands at `path` and does not
/// read as a JSON object (a folder, a broken file) is set aside first as "<name>.corrupt-<hex>" and reported
/// (report_set_aside).
base::Value save_selected_subject(const std::filesystem::path& path, const std::string& subject_code,
                                  const std::set<std::string>& valid_codes);

/// The home's version badge: "题库版本 " followed by the information's tag.
std::string version_badge_text(const SubjectVersionInfo& info);

/// A byte count for the progress dialog: B as a whole number, KB, MB and GB with one decimal ("1.5 KB");
/// negative counts as 0, and GB is the largest unit ("2048.0 GB").
std::string format_byte_amount(std::int64_t bytes);

} // namespace zedo::services
