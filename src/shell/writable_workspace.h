#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace zedo::shell {

/// True when two paths name the same folder or one lies inside the other: compared lexically (absolute and
/// normalised), after resolving links, and by file identity of the existing ancestors.
bool paths_overlap(const std::filesystem::path& first, const std::filesystem::path& second);

/// The bases a per-user workspace may live under, in order: LOCALAPPDATA and APPDATA (trimmed, skipped when
/// blank), then `temp_fallback` (the platform's private stand-in for the temporary folder) when there is one.
std::vector<std::filesystem::path> workspace_candidate_bases(const platform::EnvLookup& env,
                                                             const std::optional<std::filesystem::path>& temp_fallback);

/// A per-user folder `KarvoZEDO/workspace/<workspace_name>` under the first base where it can be created, lies
/// outside `asset_root` and passes a write probe (a ".karvo-zedo-write-" file created and deleted). A base whose
/// candidate was already tried, or that overlaps the assets, is skipped; a file-system or value error moves on to
/// the next. Throws base::ValueError "workspace name must be one safe path component" for an empty name, "." or
/// "..", or one with a slash or backslash, before any folder is made, and base::FileSystemError "no writable
/// workspace is available outside application assets" when no base passes.
std::filesystem::path _external_writable_workspace(const std::string& workspace_name,
                                                   const std::filesystem::path& asset_root,
                                                   const std::vector<std::filesystem::path>& candidate_bases);

/// The per-user workspace of the running process: the bases of workspace_candidate_bases from the process
/// environment, with the platform's private stand-in for the temporary folder last (skipped when it cannot be
/// determined). Same errors as above.
std::filesystem::path external_writable_workspace(const std::string& workspace_name,
                                                  const std::filesystem::path& asset_root,
                                                  const platform::EnvLookup& env = platform::process_env);

} // namespace zedo::shell
