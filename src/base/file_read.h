#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zedo::base {

/// Reads a small file whole. Gives nothing when the file does not exist. A file longer than `max_bytes` is
/// read only up to `max_bytes + 1` bytes, so that callers see it is too long without holding all of it.
/// Throws FileSystemError when the file exists but cannot be read (access denied, a folder, ...).
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes);

/// Reads a file whole, or gives nothing when it does not exist. Never holds more than `max_bytes + 1` bytes of
/// it: a longer file raises FileSystemError "file is larger than <max_bytes> bytes", as does a file that exists
/// but cannot be read.
std::optional<std::string> read_optional_file_limited(const std::filesystem::path& path, std::size_t max_bytes);

/// The same for a file that must exist: a missing file raises FileSystemError "cannot open file".
std::string read_file_limited(const std::filesystem::path& path, std::size_t max_bytes);

} // namespace zedo::base
