#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zedo::platform {

/// Gives `to` the modification time of `from`, links followed; both may be files or folders.
///
/// Windows: the file time itself, to its full precision, through handles opened for folders as well (the C
/// runtime's time setting opens a folder as a file and is refused). Linux: std::filesystem's times.
/// Failures raise FileSystemError "cannot read the file time: <from> (<reason>)" or "cannot set the file time:
/// <to> (<reason>)".
void copy_modified_time(const std::filesystem::path& from, const std::filesystem::path& to);

/// The modification time of a file or folder (links followed) in nanoseconds since 1970, to the precision the
/// file system keeps; nullopt when it cannot be read. On Windows this reads the file time itself: the C runtime's
/// reading keeps whole seconds, so two writes within a second would look alike.
std::optional<std::int64_t> modified_time_ns(const std::filesystem::path& path);

} // namespace zedo::platform
