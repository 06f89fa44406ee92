#pragma once

#include "base/errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zedo::platform {

/// What a directory entry is, examined without following links.
enum class EntryKind {
    Regular,
    Directory,
    /// A symbolic link, or on Windows any entry carrying the reparse-point attribute (junctions included).
    Link,
    Other,
};

/// The identity of one file-system object: the same device and file number name the same object.
struct FileIdentity {
    EntryKind kind = EntryKind::Other;
    std::uint64_t device = 0;  ///< device number, or volume serial number on Windows
    std::uint64_t file_id = 0; ///< inode number, or file index on Windows
    std::uint64_t link_count = 0;
    std::uint64_t size = 0;
};

/// Examines an entry without following a link in its last component. Absent when it does not exist; other
/// failures raise FileSystemError.
std::optional<FileIdentity> examine_entry(const std::filesystem::path& path);

/// True when the entry is a symbolic link or carries the reparse-point attribute. False when it is missing or
/// cannot be examined; never fails.
bool is_link_or_reparse_point(const std::filesystem::path& path);

/// The path the file system reports for an existing object, every link resolved (GetFinalPathNameByHandleW on
/// Windows, without its "\\?\" prefix). FileSystemError when it does not exist or cannot be opened.
std::filesystem::path final_path_name(const std::filesystem::path& path);

/// True when both paths name the same existing object (links followed). False when either is missing.
bool same_file_object(const std::filesystem::path& first, const std::filesystem::path& second);

/// The number of hard links of the entry (no link followed). FileSystemError when it does not exist.
std::uint64_t hard_links_of(const std::filesystem::path& path);

/// True when the absolute form of `root` equals its final path name, compared without case: no link or
/// junction anywhere on the way. FileSystemError when the root cannot be resolved (missing, unreadable).
bool is_fully_resolved(const std::filesystem::path& root);

/// A file refused by owned_read; the message says which check failed.
class OwnedReadError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// Reads a file that must be owned by the tree under `root`: the root and every part below it are examined
/// without following links and none may be a link or reparse point; every part before the last must be a
/// folder, the last a regular file with exactly one hard link and 1 to `limit` bytes. The opened file must be
/// the same object (device, file number, size, one link) as examined, and exactly that many bytes are read.
/// Parts are single names (no separator, not empty, "." or ".."). Fails with OwnedReadError.
std::string owned_read(const std::filesystem::path& root, const std::vector<std::string>& parts, std::size_t limit);

} // namespace zedo::platform
