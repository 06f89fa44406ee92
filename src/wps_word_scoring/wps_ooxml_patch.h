#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::wps_word_scoring {

/// The normalised form of a package member name (backslashes to slashes, repeated slashes collapsed, "."
/// dropped, "name/.." removed). Raises ValueError "unsafe OOXML entry name" for an empty name or one holding
/// NUL, and "unsafe OOXML entry name: <name>" for a drive, UNC, absolute or escaping name.
std::string ooxml_member_name(std::string_view name);

/// The digest of a package's logical content: SHA-256 over each file member's name and the hexadecimal
/// SHA-256 of its uncompressed bytes, members sorted by name; independent of compression, order and times.
std::string _archive_content_sha256(const std::filesystem::path& path);

/// Turns the candidate package into the answer by replacing and deleting single members as `manifest`
/// says, checking the starting digest, every payload and the outcome's pinned digest first; the candidate is
/// replaced only when every check passed, and holds exactly what it held before otherwise. Returns the
/// lower-case hexadecimal SHA-256 of the new package file.
std::string apply_ooxml_patch(const std::filesystem::path& candidate_path, const std::filesystem::path& patch_root,
                              const base::Value& manifest);

} // namespace zedo::wps_word_scoring
