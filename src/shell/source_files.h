#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::shell {

/// Checks a relative path of a subject source against its root and returns the joined path. Refuses a path that
/// is empty, holds a backslash or a colon, starts with "/", has an empty, ".", ".." component, a component that
/// ends in "." or a blank or holds a control character, and any existing prefix (the root included) that is a
/// symbolic link. Raises ValueError with the source messages.
std::filesystem::path safe_source_path(const std::filesystem::path& root, std::string_view relative);

/// The bytes of a file, or nothing when it does not exist. Raises FileSystemError when it exists but cannot be
/// read or is larger than subjects::kMaxContentFileBytes.
std::optional<std::string> read_optional_bytes(const std::filesystem::path& path);

/// One file of a compare-and-swap write: the target, the bytes (or absence) it must still hold, and the bytes
/// to put there.
struct CatalogWriteTarget {
    std::filesystem::path path;
    std::optional<std::string> expected;
    std::string content;
};

/// Writes every target or none. Each target must still hold its expected bytes ("subject source changed since
/// it was read"); the new bytes go to synced temporary files beside the targets first; all targets are compared
/// again ("subject source changed concurrently") and each once more right before its file is moved over it. On
/// failure the targets already replaced are rolled back in reverse order when they still hold what was written,
/// and the error is raised again. Temporary files that still hold the written bytes are always removed.
/// `before_step`, when given, is called with -1 before the comparison round that follows the temporary files and
/// with each target's index right before that target is compared and replaced; it lets tests play the other
/// writer of a race.
void write_catalog_targets(const std::vector<CatalogWriteTarget>& targets,
                           const std::function<void(int step)>& before_step = {});

} // namespace zedo::shell
