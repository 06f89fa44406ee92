#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"

// Path rules of the subject update store, shared by its install and its read side.
namespace zedo::services::subject_store {

/// Throws SubjectPackageError with `message`.
[[noreturn]] void refuse(const std::string& message);

/// Refuses a code that is not two digits with a first digit 1 to 9.
void check_code(const std::string& code);

/// An existing path (or a dangling link) must be a folder and no link; a missing one is created (one level)
/// and must not have turned into a link.
void make_safe_folder(const std::filesystem::path& path);

/// For reading: an existing path must be a folder and no link; true when it exists.
bool existing_safe_folder(const std::filesystem::path& path);

/// True when `path` is `boundary` or below it, both absolute, lexically normal and case-normalised.
bool inside(const std::filesystem::path& boundary, const std::filesystem::path& path);

/// Removes `path`, which must be a direct child of `parent`, without following links; missing is ignored.
void remove_exact(const std::filesystem::path& parent, const std::filesystem::path& path);

/// True when something (a dangling link included) is at `path`.
bool occupied(const std::filesystem::path& path);

/// The JSON object in `path`, or nothing when it is unreadable, too large or not an object.
std::optional<base::Value> read_json_object(const std::filesystem::path& path);

/// A positive integer that is not a boolean, or nothing.
std::optional<std::int64_t> positive_integer(const base::Value* value);

} // namespace zedo::services::subject_store
