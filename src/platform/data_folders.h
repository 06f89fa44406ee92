#pragma once

#include "platform/environment.h"

#include <filesystem>
#include <string>

namespace zedo::platform {

/// Name of the application's own folder inside the per-user data folder.
inline constexpr const char* kAppFolderName = "KarvoZEDO";

/// The folders of Windows that the product names by their Windows names.
enum class UserFolder {
    LocalAppData,  ///< `LOCALAPPDATA`, the per-user local application-data folder
    CandidateRoot, ///< `C:\ZEDO_KSWJJ`, the root of the exam-style candidate folders
    Temporary,     ///< the user's temporary folder, where a store falls back to when it has no other folder
};

/// The only place that says what stands for each of those folders on this system; every folder it names belongs
/// to the current user alone, never to a folder that other users share.
/// - `LocalAppData`: `LOCALAPPDATA` when set, else `APPDATA`, else `XDG_DATA_HOME`, else `.local/share` in the
///   home folder (`HOME`, else `USERPROFILE`). Blank values count as unset. Creates nothing.
/// - `CandidateRoot`: `ZEDO_KSWJJ` at the root of the system drive (`SystemDrive`, default `C:`) on Windows;
///   elsewhere a drive path means nothing, and `ZEDO_KSWJJ` in the `LocalAppData` folder stands for it.
///   Creates nothing.
/// - `Temporary`: the system temporary folder on Windows, which is per-user there. On Linux the shared `/tmp`
///   can be pre-empted by another user, so the `LocalAppData` folder stands in for it: created with mode 0700
///   when missing, and refused when it is a link, belongs to another user or can be written by others (an
///   existing folder keeps its mode).
/// Fails with a FileSystemError when no folder can be named (no variable and no home folder) or, for
/// `Temporary`, when the folder is refused.
std::filesystem::path user_folder(UserFolder which, const EnvLookup& env = process_env);

/// `user_folder(UserFolder::LocalAppData, env)`.
std::filesystem::path local_app_data_base(const EnvLookup& env = process_env);

/// The application's per-user folder (`KarvoZEDO` in the folder above), created with its parents when missing.
/// The folder is made private: mode 0700, owned by the current user, not a symbolic link; a folder that another
/// user owns or that is a link is refused with a FileSystemError.
std::filesystem::path user_data_folder(const EnvLookup& env = process_env);

/// Where a store goes that would otherwise fall back to the system temporary folder:
/// `user_folder(UserFolder::Temporary, env)`.
std::filesystem::path private_temp_fallback(const EnvLookup& env = process_env);

/// A fresh scratch folder of the program's own for short-lived files, named `prefix` and a random suffix: made
/// by the system with mode 0700 in the system temporary folder, so no other user can reach into it even when
/// that folder is shared. The caller removes it. Fails with a FileSystemError.
std::filesystem::path create_scratch_folder(const std::string& prefix);

/// The form of a root folder (a content root, a work or candidate folder) that the link checks start from.
/// Links are refused inside a root, while the folders above it are the user's own: a path inside the
/// `LocalAppData` folder or the candidate root keeps its part from there down as written, so that a
/// link among the per-user folders is still met by the checks, with that folder resolved to its real path;
/// any other root is resolved to its real path as far as it exists. Absolute and normal; creates nothing.
std::filesystem::path real_root(const std::filesystem::path& root, const EnvLookup& env = process_env);

/// Creates `folder` with its parents when missing and makes the last component private as described for
/// `user_data_folder`. Returns the folder.
std::filesystem::path ensure_private_folder(const std::filesystem::path& folder);

} // namespace zedo::platform
