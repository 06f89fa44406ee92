#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zedo::services {

/// Reads a small file whole. Gives nothing when the file does not exist. A file longer than `max_bytes` is
/// read only up to `max_bytes + 1` bytes, so that callers see it is too long without holding all of it.
/// Throws base::FileSystemError when the file exists but cannot be read (access denied, a folder, ...).
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes);

} // namespace zedo::services
