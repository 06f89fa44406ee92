#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "base/damaged_content.h"
#include "base/json.h"
#include "base/value.h"

namespace zedo::subjects {

/// The largest content or catalogue JSON document read; a larger one is refused rather than held whole.
inline constexpr std::size_t kMaxContentFileBytes = 64 * 1024 * 1024;

/// The largest student file (source or output) that scoring reads.
inline constexpr std::size_t kMaxStudentFileBytes = 16 * 1024 * 1024;

/// A UTF-8 JSON file of at most kMaxContentFileBytes parsed with `options`. Raises FileSystemError for an
/// unreadable or larger file, base::DamagedContentError (a ValueError naming the file and the place) for bytes
/// that are not UTF-8 or not valid JSON, and ValueError for what the options refuse.
base::Value read_json_document(const std::filesystem::path& path, const base::json::ParseOptions& options = {});

/// The outcome of a read that must not raise: the value, or null and the reason it could not be read.
struct JsonFileRead {
    base::Value value;
    std::string failure; ///< empty on success
    /// Set when the file was read but its bytes are damaged (not UTF-8, not JSON).
    std::optional<base::DamagedContentError> damaged;
};

/// `read_json_document` that turns every failure into a reason instead of an error.
JsonFileRead read_json_file(const std::filesystem::path& path, const base::json::ParseOptions& options = {});

} // namespace zedo::subjects
