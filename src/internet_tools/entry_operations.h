#pragma once

#include <cstdint>
#include <filesystem>

#include "base/value.h"

namespace zedo::internet_tools {

/// The attribute word of an existing entry (read-only 1, hidden 2, archive 32; see platform::DosAttributes).
std::uint32_t read_attributes(const std::filesystem::path& path);

/// Sets or clears one attribute flag of an existing entry.
void set_attribute(const std::filesystem::path& path, std::uint32_t flag, bool enabled);

/// Removes a file or a whole folder, clearing read-only and hidden attributes first so that nothing refuses;
/// links are removed as links and never followed. A missing path is left alone.
void remove_entry(const std::filesystem::path& path);

/// Creates one `initial_entries` entry inside `candidate_folder`: a folder with its parents, or a file whose
/// UTF-8 `content` is written only when the file does not exist yet; then sets hidden, read-only and (for
/// anything but a folder) archive from the entry, so flags it does not name are cleared (archive set).
/// Returns the entry's resolved path.
std::filesystem::path create_entry(const std::filesystem::path& candidate_folder, const base::Value& entry);

} // namespace zedo::internet_tools
