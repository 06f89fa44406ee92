#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"

namespace zedo::wps_spreadsheet_scoring {

/// One entry of a tree signature: a folder, or a file with its size and lower-case hexadecimal SHA-256.
struct TreeEntry {
    enum class Kind { Dir, File };
    Kind kind = Kind::File;
    std::string path; ///< relative, "/" separators, spelled as listed
    std::uintmax_t size = 0;
    std::string sha256;

    bool operator==(const TreeEntry&) const = default;
    auto operator<=>(const TreeEntry&) const = default;
};

/// The sorted entries below a folder (kind, then path, then size and digest).
using TreeSignature = std::vector<TreeEntry>;

/// How much of a student's folder is copied and hashed at most; beyond it the folder is refused instead of
/// freezing the program or filling the disk.
struct TreeLimits {
    std::uintmax_t max_bytes = 256ULL * 1024 * 1024;
    std::size_t max_entries = 10000;
};

/// Refuses a walked tree with more entries or bytes (of its regular files) than the limits allow.
void check_tree_limits(const std::filesystem::path& folder, const std::vector<base::WalkEntry>& entries,
                       const TreeLimits& limits);

/// Refuses ("filesystem reparse point is not allowed: {}") the first existing prefix of the absolute path,
/// from the root down, that is a link or reparse point.
void reject_existing_reparse_components(const std::filesystem::path& path);

/// The folder exists and is a directory ("directory is missing: {}"), no component of it is a link, and a
/// walk that never follows links meets no link below it.
void require_link_free_tree(const std::filesystem::path& folder);

/// The signature of a folder, walked without following links; a link anywhere is refused. With limits, a
/// folder with more entries or bytes is refused before any file is hashed.
TreeSignature tree_signature(const std::filesystem::path& folder, const std::optional<TreeLimits>& limits = {});

/// True when both signatures hold the same path identities with the same kind, size and digest, whatever the
/// spelling. Case aliases inside one signature raise ValueError with `alias_message`.
bool same_by_identity(const TreeSignature& first, const TreeSignature& second,
                      const std::string& alias_message = "tree signature contains duplicate path case aliases");

/// Each component of `relative` is spelled exactly so in its parent's listing, and each parent is a folder:
/// else "registered path is missing or uses incorrect case: {}".
void require_exact_relative_case(const std::filesystem::path& root, const std::string& relative);

/// True when the name is listed exactly so in the folder (never true for a missing folder).
bool listed_exactly(const std::filesystem::path& folder, const std::string& name);

/// The size of a regular file; FileSystemError when it cannot be measured.
std::uintmax_t measured_size(const std::filesystem::path& file);

/// The path with "/" separators, the form in which relative paths are stored and compared.
std::string slash_path(const std::filesystem::path& path);

} // namespace zedo::wps_spreadsheet_scoring
