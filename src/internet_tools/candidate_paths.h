#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::internet_tools {

/// The marker part that stands for the root of a rooted path without a drive ("\x"). Such a path passes
/// `safe_relative_parts` but can never resolve inside a candidate folder.
inline constexpr std::string_view kRootPart = "\\";

/// The parts of a relative Windows path (`/` and `\` both separate; repeated separators and "." parts are
/// dropped, so "." gives no parts). Refuses with ValueError "unsafe relative path: '<value>'" an empty text, a
/// drive or UNC prefix, a drive-absolute path, a ".." part or a NUL character. Null counts as empty.
std::vector<std::string> safe_relative_parts(const base::Value& value);

/// The path with every existing ancestor resolved (links followed) and the missing trailing parts appended.
std::filesystem::path resolved_path(const std::filesystem::path& path);

/// True when `path` equals `folder` or lies below it, compared as lower-case texts with the folder's trailing
/// separators removed.
bool lies_within(const std::filesystem::path& folder, const std::filesystem::path& path);

/// `value` joined to `folder` through `safe_relative_parts` and resolved; ValueError "path escaped candidate
/// folder" when the result leaves the (resolved) folder.
std::filesystem::path resolve_inside(const std::filesystem::path& folder, const base::Value& value);

/// The same without resolving links: the absolute, lexically normal join must stay inside the folder.
std::filesystem::path join_inside(const std::filesystem::path& folder, const base::Value& value);

/// The key under which a relative Windows path is recorded: its parts joined with `\`, in lower case.
std::string windows_path_key(std::string_view value);

} // namespace zedo::internet_tools
