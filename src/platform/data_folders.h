#pragma once

#include "platform/environment.h"

#include <filesystem>
#include <string>

namespace zedo::platform {

/// Name of the application's own folder inside the per-user data folder.
inline constexpr const char* kAppFolderName = "KarvoZEDO";

/// The per-user local application-data folder: `LOCALAPPDATA` when set, else `APPDATA`, else `XDG_DATA_HOME`,
/// else `.local/share` in the home folder. Blank values count as unset. Fails with a FileSystemError when no
/// folder can be named (no variable and no home folder). Creates nothing.
std::filesystem::path local_app_data_base(const EnvLookup& env = process_env);

/// The application's per-user folder (`KarvoZEDO` in the folder above), created with its parents when missing.
/// The folder is made private: mode 0700, owned by the current user, not a symbolic link; a folder that another
/// user owns or that is a link is refused with a FileSystemError.
std::filesystem::path user_data_folder(const EnvLookup& env = process_env);

/// Where a store goes that would otherwise fall back to the system temporary folder. On Windows that folder is
/// per-user and stays the answer; on Linux the shared `/tmp` can be pre-empted by another user, so the per-user
/// data base folder stands in for it: created with mode 0700 when missing, and refused (FileSystemError) when it
/// is a link, belongs to another user or can be written by others. An existing folder keeps its mode.
std::filesystem::path private_temp_fallback(const EnvLookup& env = process_env);

/// Creates `folder` with its parents when missing and makes the last component private as described for
/// `user_data_folder`. Returns the folder.
std::filesystem::path ensure_private_folder(const std::filesystem::path& folder);

} // namespace zedo::platform
