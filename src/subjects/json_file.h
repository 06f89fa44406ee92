#pragma once

#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/value.h"

namespace zedo::subjects {

/// The whole bytes of a file. Raises FileSystemError when it cannot be opened or read.
std::string read_file_bytes(const std::filesystem::path& path);

/// A UTF-8 JSON file parsed with `options`. Raises FileSystemError for an unreadable file and ValueError for
/// bytes that are not UTF-8 or not valid JSON.
base::Value read_json_document(const std::filesystem::path& path, const base::json::ParseOptions& options = {});

/// The outcome of a read that must not raise: the value, or null and the reason it could not be read.
struct JsonFileRead {
    base::Value value;
    std::string failure; ///< empty on success
};

/// `read_json_document` that turns every failure into a reason instead of an error.
JsonFileRead read_json_file(const std::filesystem::path& path, const base::json::ParseOptions& options = {});

} // namespace zedo::subjects
