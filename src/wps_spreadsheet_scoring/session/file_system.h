#pragma once

#include <filesystem>
#include <memory>

#include "wps_spreadsheet_scoring/session/candidate_tree.h"

namespace zedo::wps_spreadsheet_scoring {

/// The file-system steps that change a candidate tree. Sessions go through this seam so that tests can make
/// any single step fail and check that nothing is lost; every failure raises FileSystemError.
class SessionFileSystem {
public:
    virtual ~SessionFileSystem() = default;

    /// Creates the folder and its missing parents; an existing folder is kept.
    virtual void create_directories(const std::filesystem::path& path);
    /// Creates one new folder; fails when it exists.
    virtual void create_directory(const std::filesystem::path& path);
    /// Renames within one folder tree, atomically.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
    /// Copies one regular file to a new path, keeping its modification time and permission bits.
    virtual void copy_file(const std::filesystem::path& from, const std::filesystem::path& to);
    /// Copies a folder tree to a new folder; links, and entries that are neither folders nor regular files,
    /// are refused before anything is copied from them. With limits, a tree with more entries or bytes is
    /// refused before anything is copied.
    virtual void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                           const TreeLimits* limits = nullptr);
    /// Removes a path depth-first without following links; a missing path is skipped.
    virtual void remove_tree(const std::filesystem::path& path);
};

/// The file system of the operating system.
std::shared_ptr<SessionFileSystem> default_session_file_system();

} // namespace zedo::wps_spreadsheet_scoring
