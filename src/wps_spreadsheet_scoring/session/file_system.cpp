/*
 * Carries out the changes to a candidate tree through the non-throwing library calls and turns
 * their error codes into exceptions that name the path. Copying a tree goes through the class's
 * own virtual methods for each folder and file, so an override of a single step also takes effect
 * there.
 */
#include "wps_spreadsheet_scoring/session/file_system.h"

#include <system_error>

#include "base/errors.h"
#include "base/paths.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, const std::error_code& error)
{
    throw base::FileSystemError(what + " " + base::path_utf8(path) + ": " + error.message(), base::path_utf8(path));
}

} // namespace

void SessionFileSystem::create_directories(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        fail("cannot create", path, error);
    }
}

void SessionFileSystem::create_directory(const fs::path& path)
{
    std::error_code error;
    // For an existing folder the library returns false without setting an error, so one is
    // supplied to give the message a reason.
    if (!fs::create_directory(path, error)) {
        fail("cannot create", path, error ? error : std::make_error_code(std::errc::file_exists));
    }
}

void SessionFileSystem::rename(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        fail("cannot rename", from, error);
    }
}

void SessionFileSystem::copy_file(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // With no options set, an existing target is an error and is never overwritten.
    fs::copy_file(from, to, fs::copy_options::none, error);
    if (error) {
        fail("cannot copy", from, error);
    }
    // One error code runs through the remaining steps: each is skipped once an earlier one has
    // failed, and the test at the end reports the first failure. By then the copied file already
    // exists.
    const fs::file_time_type modified = fs::last_write_time(from, error);
    if (!error) {
        fs::last_write_time(to, modified, error);
    }
    // The unknown value is only a placeholder; the next test keeps it from being applied.
    const fs::perms permissions = error ? fs::perms::unknown : fs::status(from, error).permissions();
    if (!error) {
        fs::permissions(to, permissions, error);
    }
    if (error) {
        fail("cannot keep the times and permissions of", from, error);
    }
}

void SessionFileSystem::copy_tree(const fs::path& from, const fs::path& to, const TreeLimits* limits)
{
    // The list is complete before the target is created, so a target inside the source is not
    // copied into itself.
    const std::vector<base::WalkEntry> entries = base::walk_tree(from);
    if (limits != nullptr) {
        check_tree_limits(from, entries, *limits);
    }
    create_directory(to);
    // Folders are made one level at a time, so the walk has to list a folder before its contents.
    for (const base::WalkEntry& entry : entries) {
        const fs::path target = to / base::utf8_path(entry.relative);
        switch (entry.kind) {
        case base::WalkEntry::Kind::Directory:
            create_directory(target);
            break;
        case base::WalkEntry::Kind::File:
            copy_file(entry.path, target);
            break;
        case base::WalkEntry::Kind::Link:
            throw base::ValueError("filesystem reparse point is not allowed: " + base::path_utf8(entry.path));
        case base::WalkEntry::Kind::Other:
            throw base::FileSystemError("cannot copy a special file: " + base::path_utf8(entry.path), base::path_utf8(entry.path));
        }
    }
}

void SessionFileSystem::remove_tree(const fs::path& path)
{
    base::remove_tree_no_follow(path);
}

std::shared_ptr<SessionFileSystem> default_session_file_system()
{
    // Created on the first call and then shared by all callers; the class has no data members that
    // they could disturb.
    static const std::shared_ptr<SessionFileSystem> shared = std::make_shared<SessionFileSystem>();
    return shared;
}

} // namespace zedo::wps_spreadsheet_scoring
