/*
 * Works out the per-user, candidate and temporary folders from environment lookups, and creates
 * folders meant for one user. One base folder, chosen from the variables, feeds most of the
 * others. Where a folder is created on Linux, its type and owner are examined after the mkdir, so
 * one that already existed gets the same checks as a new one. A separate path resolves symbolic
 * links in a root the user chose, but only down to a known per-user folder. Failures are raised as
 * FileSystemError.
 */
#include "platform/data_folders.h"

#include "base/errors.h"
#include "base/ids.h"
#include "base/paths.h"

#include <optional>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include "platform/win_text.h"
#else
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zedo::platform {

namespace fs = std::filesystem;
using base::FileSystemError;

namespace {

fs::path app_data_base(const EnvLookup& env)
{
    // The first variable that is not blank wins, in this order on each system. With only
    // HOME=/home/u set, the result is /home/u/.local/share.
    for (const char* name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME"}) {
        if (std::optional<std::string> value = non_blank_env(env, name)) {
            return base::utf8_path(*value);
        }
    }
    std::optional<std::string> home = non_blank_env(env, "HOME");
    if (!home) {
        home = non_blank_env(env, "USERPROFILE");
    }
    if (!home) {
        throw FileSystemError("no per-user data folder: neither LOCALAPPDATA, XDG_DATA_HOME nor HOME is set");
    }
    return base::utf8_path(*home) / ".local" / "share";
}

#ifndef _WIN32
fs::path private_base_folder(const EnvLookup& env)
{
    fs::path base = app_data_base(env);
    std::error_code error;
    // The error is ignored because the mkdir below fails in turn if the parent is still not there.
    fs::create_directories(base.parent_path(), error);
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileSystemError("cannot create folder: " + base.string(), base.string());
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link is refused even when it leads to a folder.
    // Mode 0755 passes and 0775 does not; the mode is checked here, not corrected.
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw FileSystemError("per-user data folder is not private to this user: " + base.string(), base.string());
    }
    return base;
}
#endif

} // namespace

fs::path user_folder(UserFolder which, const EnvLookup& env)
{
    switch (which) {
    case UserFolder::LocalAppData:
        return app_data_base(env);
    case UserFolder::CandidateRoot: {
#ifdef _WIN32
        const std::optional<std::string> drive = non_blank_env(env, "SystemDrive");
        // The backslash matters: "C:" alone means the current folder of that drive, "C:\" its
        // root.
        return base::utf8_path(drive.value_or("C:") + "\\") / "ZEDO_KSWJJ";
#else
        return app_data_base(env) / "ZEDO_KSWJJ";
#endif
    }
    case UserFolder::Temporary:
#ifdef _WIN32
        return fs::temp_directory_path();
#else
        return private_base_folder(env);
#endif
    }
    throw FileSystemError("unknown per-user folder");
}

namespace {

fs::path normal_absolute(const fs::path& path)
{
    fs::path normal = fs::absolute(path).lexically_normal();
    // A trailing separator leaves an empty last component, which would upset the comparison in
    // below: "/a/b/" becomes "/a/b".
    return normal.has_filename() ? normal : normal.parent_path();
}

fs::path real_path(const fs::path& path)
{
    std::error_code error;
    // Resolves links in the part that exists and keeps the rest as written; on error the path
    // comes back unchanged.
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : normal_absolute(resolved);
}

// The rest of `path` below `anchor` when `path` lies strictly inside it, compared by components.
std::optional<fs::path> below(const fs::path& anchor, const fs::path& path)
{
    auto inner = path.begin();
    for (auto part = anchor.begin(); part != anchor.end(); ++part, ++inner) {
        // Whole components are compared, so /data/apple does not count as inside /data/app.
        if (inner == path.end() || *inner != *part) {
            return std::nullopt;
        }
    }
    // The path equals the anchor, which is not strictly inside it.
    if (inner == path.end()) {
        return std::nullopt;
    }
    fs::path rest;
    for (; inner != path.end(); ++inner) {
        rest /= *inner;
    }
    return rest;
}

} // namespace

fs::path real_root(const fs::path& root, const EnvLookup& env)
{
    const fs::path path = normal_absolute(root);
    std::vector<fs::path> anchors;
    try {
        anchors.push_back(normal_absolute(user_folder(UserFolder::LocalAppData, env)));
        anchors.push_back(normal_absolute(user_folder(UserFolder::CandidateRoot, env)));
    } catch (const FileSystemError&) {
        // Without per-user folders every root is one the user named.
    }
    for (const fs::path& anchor : anchors) {
        if (const std::optional<fs::path> rest = below(anchor, path)) {
            // Only the anchor is resolved; the part below it is appended as written. If /home
            // links to /mnt/home, a root X under /home/u/.local/share becomes
            // /mnt/home/u/.local/share/X, even if X is itself a link.
            return real_path(anchor) / *rest;
        }
    }
    return real_path(path);
}

fs::path local_app_data_base(const EnvLookup& env)
{
    return user_folder(UserFolder::LocalAppData, env);
}

fs::path user_data_folder(const EnvLookup& env)
{
    return ensure_private_folder(local_app_data_base(env) / base::utf8_path(kAppFolderName));
}

fs::path private_temp_fallback(const EnvLookup& env)
{
    return user_folder(UserFolder::Temporary, env);
}

fs::path create_scratch_folder(const std::string& prefix)
{
    std::error_code error;
    const fs::path system_temp = fs::temp_directory_path(error);
    if (error) {
        throw FileSystemError("no temporary folder: " + error.message());
    }
#ifdef _WIN32
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path folder = system_temp / base::utf8_path(prefix + base::uuid4_hex().substr(0, 12));
        // False is also returned when the folder already exists, so an existing one is never
        // handed out; another random name is tried instead.
        if (fs::create_directory(folder, error)) {
            return folder;
        }
    }
    throw FileSystemError("cannot create a scratch folder in " + base::path_utf8(system_temp),
                          base::path_utf8(system_temp));
#else
    std::string pattern = (system_temp / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileSystemError("cannot create a scratch folder in " + system_temp.string(), system_temp.string());
    }
    return fs::path(pattern);
#endif
}

#ifdef _WIN32
fs::path ensure_private_folder(const fs::path& folder)
{
    // The per-user profile folders of Windows already carry an access list for the user alone.
    std::error_code error;
    fs::create_directories(folder, error);
    // This test decides, not the error code, so a folder that already exists is accepted.
    if (!fs::is_directory(folder)) {
        throw FileSystemError("cannot create folder: " + base::path_utf8(folder), base::path_utf8(folder));
    }
    return folder;
}
#else
fs::path ensure_private_folder(const fs::path& folder)
{
    std::error_code error;
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path(), error);
    }
    // An existing entry is let through here and judged by the checks that follow.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileSystemError("cannot create folder: " + folder.string(), folder.string());
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw FileSystemError("per-user folder is not a folder: " + folder.string(), folder.string());
    }
    if (info.st_uid != ::geteuid()) {
        throw FileSystemError("per-user folder belongs to another user: " + folder.string(), folder.string());
    }
    // The mask covers the special bits too, so both 0755 and 01700 are reset to 0700. Ownership
    // was settled first, so another user's folder is not changed.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw FileSystemError("cannot make per-user folder private: " + folder.string(), folder.string());
    }
    return folder;
}
#endif

} // namespace zedo::platform
