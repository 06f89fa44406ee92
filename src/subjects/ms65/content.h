#pragma once

#include <filesystem>

#include "base/value.h"

namespace zedo::subjects {

/// The folder of subject 65's own content inside a mixed content root.
inline constexpr const char* OPERATION_SOURCE = "subjects/ms65/operation_content";

/// True for a catalogue whose `subjects` is exactly one mapping with the code text "65".
bool is_ms65_single_subject_catalog(const base::Value& catalog);

/// The isolated root to load subject 65 from: the nested operation-content folder when it exists (its
/// catalogue must list only 65), else the content root itself when its catalogue lists only 65. The root, the
/// way to it and every entry below the selected root are refused when they are links, and entries whose paths
/// alias ignoring case or are not canonical are refused. Raises ValueError (and FileSystemError for a missing
/// catalogue).
std::filesystem::path get_ms65_source_root(const std::filesystem::path& content_root);

} // namespace zedo::subjects
