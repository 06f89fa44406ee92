#pragma once

#include <filesystem>

namespace zedo::platform {

/// Gives `to` the modification time of `from`, links followed; both may be files or folders.
///
/// Windows: the file time itself, to its full precision, through handles opened for folders as well (the C
/// runtime's time setting opens a folder as a file and is refused). Linux: std::filesystem's times.
/// Failures raise FileSystemError "cannot read the file time: <from> (<reason>)" or "cannot set the file time:
/// <to> (<reason>)".
void copy_modified_time(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace zedo::platform
