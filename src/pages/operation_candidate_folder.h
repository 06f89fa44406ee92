#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "subjects/python/catalog66_records.h"

// The exam-style candidate folder of the operation pages and the path rules that keep every copy into it inside
// safe folders. Nothing here shows a window; the pages turn failures into their own message boxes.
namespace zedo::pages {

/// The candidate folder a question works in when its record names none.
inline constexpr const char* DEFAULT_CANDIDATE_FOLDER = subjects::DEFAULT_CANDIDATE_FOLDER;
/// The root below which every candidate folder lies, as the question records write it.
inline constexpr const char* CANDIDATE_ROOT_TEXT = "C:\\ZEDO_KSWJJ";

/// Where the candidate folders live on this machine.
struct CandidateFolderRules {
    /// The folder that stands for `C:\ZEDO_KSWJJ` (the platform's candidate root, the same as the mock exam's).
    std::filesystem::path candidate_root;
    /// The user's temporary folder, where folders named "zedo-..." are accepted too; empty when none is private.
    std::filesystem::path temp_folder;

    /// The rules of this machine: the platform's per-user candidate root and temporary folder. Raises
    /// base::FileSystemError when no per-user folder can be named.
    static CandidateFolderRules system();
};

/// The candidate folder a record's text names: blank text gives the default folder; a path below
/// `C:\ZEDO_KSWJJ` (either separator, any case) is placed below the rules' candidate root; anything else is
/// taken as a path of this system.
std::filesystem::path candidate_folder_path(std::string_view text, const CandidateFolderRules& rules);

/// A path with its existing links resolved and made absolute (missing trailing parts kept as given).
std::filesystem::path resolved_page_path(const std::filesystem::path& path);

/// True when `path` lies inside `root` and is not `root` itself, both resolved, compared the platform's way.
bool path_is_descendant(const std::filesystem::path& path, const std::filesystem::path& root);

/// True when the two paths, resolved, are equal or either lies inside the other.
bool paths_overlap(const std::filesystem::path& first, const std::filesystem::path& second);

/// A folder the pages may empty: below the candidate root (never the root itself), or below the temporary
/// folder with a name that begins with "zedo-" in any case.
bool is_safe_candidate_folder(const std::filesystem::path& folder, const CandidateFolderRules& rules);

/// A configured path: absolute as given, relative joined to `base_root` (the content root of subject 66, the
/// application folder otherwise).
std::filesystem::path resolve_config_path(std::string_view text, const std::filesystem::path& base_root);

/// A file whose folder is called `materials` or `answers` (any case) stands for that whole folder.
std::filesystem::path resource_bundle_source(const std::filesystem::path& path);

/// Empties `target` (created with its parents when missing; links removed as links, their targets left alone)
/// and copies the source into it: a folder's entries under their names with their contents, times and
/// permissions, or a single file. Not atomic: a failure part-way leaves what was done. Raises
/// base::FileSystemError.
void replace_candidate_folder_contents(const std::filesystem::path& target, const std::filesystem::path& source);

/// The files a materials source offers: the file itself, or a folder's files (not its subfolders) sorted by name
/// without regard to case.
std::vector<std::filesystem::path> material_files_in(const std::filesystem::path& source);

} // namespace zedo::pages
