/*
 * Examines files by device and inode and reads files that must lie under a given root without
 * passing through links. owned_read validates the part names, walks down folder by folder on
 * descriptors, examines the last entry, opens it and compares the two results before read_exactly
 * fetches the bytes. Refusals on that route are thrown as OwnedReadError through refuse, while the
 * path-based queries that throw use FileSystemError.
 */
#include "platform/file_identity.h"

#include "platform/posix_fd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zedo::platform {

namespace {

using base::FileSystemError;

FileIdentity identity_of(const struct stat& info)
{
    FileIdentity identity;
    identity.kind = S_ISREG(info.st_mode)   ? EntryKind::Regular
                    : S_ISDIR(info.st_mode) ? EntryKind::Directory
                    : S_ISLNK(info.st_mode) ? EntryKind::Link
                                            : EntryKind::Other;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.file_id = static_cast<std::uint64_t>(info.st_ino);
    identity.link_count = static_cast<std::uint64_t>(info.st_nlink);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    return identity;
}

[[noreturn]] void refuse(const std::string& why, const std::string& what)
{
    throw OwnedReadError("owned read refused: " + why + ": " + what);
}

void check_part(const std::string& part)
{
    // A '/' would let one part span several folders, and a NUL would cut the name short once it is
    // passed as a C string.
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
        part.find('\0') != std::string::npos) {
        refuse("not a single file name", part);
    }
}

/// Opens the next folder of the walk below `dir` without following a link.
PosixFd open_folder(int dir, const std::string& name)
{
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) {
        refuse("not a folder (or a link)", name);
    }
    // O_DIRECTORY matters beside O_NOFOLLOW: with O_PATH, O_NOFOLLOW alone would succeed on a link
    // and return a descriptor for the link itself.
    PosixFd next(::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
        refuse("cannot open folder", name);
    }
    return next;
}

std::string read_exactly(int fd, std::uint64_t expected, std::size_t limit, const std::string& name)
{
    std::string data;
    // The spare byte reveals growth. With limit 10 and 10 bytes expected, a file that has grown to
    // 12 yields 11 bytes and is refused below instead of being silently cut.
    data.resize(limit + 1);
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        // A signal arrived before any data was transferred, so the same read is repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            refuse("read failed", name);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got != expected) {
        refuse("file changed size while read", name);
    }
    data.resize(got);
    return data;
}

} // namespace

std::optional<FileIdentity> examine_entry(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // ENOTDIR means that a part before the last is not a folder, so the entry cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw FileSystemError("cannot examine " + path.string() + ": " + std::strerror(errno), path.string());
    }
    return identity_of(info);
}

bool is_link_or_reparse_point(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::filesystem::path final_path_name(const std::filesystem::path& path)
{
    // Given a null buffer, realpath allocates the result with malloc, and it has to be released
    // with free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        throw FileSystemError("cannot resolve " + path.string() + ": " + std::strerror(errno), path.string());
    }
    std::filesystem::path result(resolved);
    std::free(resolved);
    return result;
}

bool same_file_object(const std::filesystem::path& first, const std::filesystem::path& second)
{
    struct stat a {
    }, b{};
    // stat follows links, so a link and its target compare as the same object. A failure on either
    // path gives false.
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::uint64_t hard_links_of(const std::filesystem::path& path)
{
    std::optional<FileIdentity> identity = examine_entry(path);
    if (!identity) {
        throw FileSystemError("no such file: " + path.string(), path.string());
    }
    return identity->link_count;
}

std::string owned_read(const std::filesystem::path& root, const std::vector<std::string>& parts, std::size_t limit)
{
    if (root.empty() || parts.empty()) {
        refuse("no root or no file", root.string());
    }
    // All names are checked before anything is opened.
    for (const std::string& part : parts) {
        check_part(part);
    }
    PosixFd dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        refuse("root is not a folder (or is a link)", root.string());
    }
    // Each folder is opened relative to the descriptor of the one before, so renaming a folder
    // already passed does not redirect the walk. For three parts the loop opens two folders and
    // leaves the last name for the file.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        dir = open_folder(dir.get(), parts[i]);
    }
    const std::string& name = parts.back();
    struct stat examined {};
    // The size is tested against 1 before the cast to unsigned, so a negative value cannot turn
    // into a huge one.
    if (::fstatat(dir.get(), name.c_str(), &examined, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(examined.st_mode) ||
        examined.st_nlink != 1 || examined.st_size < 1 || static_cast<std::uint64_t>(examined.st_size) > limit) {
        refuse("not a regular single-link file of 1 to " + std::to_string(limit) + " bytes", name);
    }
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place since the
    // examination.
    PosixFd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    // The descriptor is examined again because the name could have been pointed at another file in
    // between; from here on reads depend on the descriptor and not on the name.
    if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1 ||
        opened.st_dev != examined.st_dev || opened.st_ino != examined.st_ino || opened.st_size != examined.st_size) {
        refuse("file changed between examination and opening", name);
    }
    return read_exactly(file.get(), static_cast<std::uint64_t>(examined.st_size), limit, name);
}

} // namespace zedo::platform
