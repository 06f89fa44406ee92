#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zedo::subjects {

/// Reads a file below a content root that the content must own outright: the root (absolute and already in
/// its resolved form) and every part below it are examined without following links; no part may be a symbolic
/// link, every step before the last must be a folder, and the last must be a regular file with exactly one
/// hard link and 1 to `limit` bytes. The opened file must still be that file with that size. Raises ValueError
/// `failure_message` for any breach and "unresolvable verified MS65 content root" for a root that cannot be
/// resolved.
std::string owned_read(const std::filesystem::path& root, const std::vector<std::string>& parts, std::size_t limit,
                       const std::string& failure_message);

} // namespace zedo::subjects
