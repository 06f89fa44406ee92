#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

// Digests of an installed candidate folder, shared by the WPS and MS chapter sessions: they decide whether the
// folder is still exactly the materials or the full-score answer that the session itself installed.
namespace zedo::subjects {

/// SHA-256 over (path relative to `folder` with "/", lower-case SHA-256 of the file) for every file below the
/// folder, sorted by path then digest, concatenated without separators. Empty folders add nothing; a missing
/// folder gives the digest of empty input. Links are refused with FileSystemError (nothing is followed). It
/// equals `chapter_files_digest` of a declared list exactly when the folder holds those files.
std::string chapter_folder_digest(const std::filesystem::path& folder);

/// The folder digest in which the file at `package_path` (relative, "/" separators, compared exactly) counts
/// with the logical content digest of its package, so that re-compressing it changes nothing.
std::string chapter_logical_folder_digest(const std::filesystem::path& folder, const std::string& package_path);

/// The state a chapter session installed itself and may still vouch for: "material" or "answer" with the
/// folder digest that was verified right after the install.
using ChapterTrustedSnapshot = std::optional<std::pair<std::string, std::string>>;

} // namespace zedo::subjects
