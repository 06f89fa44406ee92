#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

// Fingerprints of answer folders (`FileProgressSnapshot`) and the tests of whether the candidate changed
// anything since the materials were laid out. Reading a fingerprint never creates or changes a file, and
// nothing here raises for missing, unreadable or foreign data.
namespace zedo::mock_exam {

using base::Value;

/// The snapshot of a folder (or of one file, relative to its folder): {schema_version 1, files: relative path
/// to SHA-256, packages?: the paths hashed as packages}. Nothing when the path is empty, missing or a link,
/// or when reading fails. `include_paths` are paths that count even when their names are ignored.
std::optional<Value> snapshot_files(const std::filesystem::path& path,
                                    const std::vector<std::string>& include_paths = {},
                                    const std::vector<std::string>& package_paths = {});

/// Whether a value has exactly the shape of a snapshot.
bool valid_baseline(const Value& value);

/// Whether the content under `path` differs from the baseline: a new or changed file, and with
/// `include_deleted` also a removed one. An invalid baseline or an unreadable path counts as not edited.
bool files_edited(const std::filesystem::path& path, const Value& baseline, bool include_deleted = false);

/// The digest of a package from its members (name, content): one SHA-256 over each member's name, a zero byte
/// and the member's own SHA-256, the members sorted by name and content.
std::string package_digest(std::vector<std::pair<std::string, std::string>> members);

/// Whether an Office operation question's candidate files were edited, from its operation-state entry (its
/// `file_baseline`, else a baseline made from the question payload's declared files).
bool operation_files_edited(const Value& state, const std::optional<std::filesystem::path>& workspace,
                            const std::string& section_code, const Value& question = Value());

} // namespace zedo::mock_exam
