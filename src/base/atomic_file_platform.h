#pragma once

// The operating-system steps of an atomic replacement, one implementation per platform. Used by
// base/atomic_file.cpp and by writers that must create and sync temporary files before replacing several
// targets (shell/source_files.cpp).
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zedo::base::detail {

/// Creates `temp` exclusively (never through an existing file or link), writes `bytes`, flushes and syncs it.
void write_synced_file(const std::filesystem::path& temp, std::string_view bytes);
/// Renames `temp` over `target` in one step and makes the rename durable (the folder is synced where the
/// platform needs that).
void replace_file(const std::filesystem::path& temp, const std::filesystem::path& target);
/// Renames `from` to `to` only when nothing exists at `to` (a file, a folder or a link). Returns no error when
/// moved, std::errc::file_exists when something is at `to`, and the system's error otherwise.
std::error_code move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
/// Removes a file, ignoring every failure.
void remove_quietly(const std::filesystem::path& path);
/// The identifiers that name the writing process and thread in temporary names.
std::string process_id_text();
std::string thread_id_text();

} // namespace zedo::base::detail
