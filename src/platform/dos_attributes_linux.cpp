#include "platform/dos_attributes.h"

#include "base/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zedo::platform {

namespace {

namespace fs = std::filesystem;
using base::FileSystemError;

constexpr const char* kXattrName = "user.zedo.dosattr";
constexpr const char* kSidecarName = ".zedo-dosattr";
constexpr std::uint32_t kStoredBits = dos::kHidden | dos::kArchive;

[[noreturn]] void cannot_read(const fs::path& path)
{
    throw FileSystemError("cannot read attributes: " + path.string(), path.string());
}

[[noreturn]] void cannot_set(const fs::path& path)
{
    throw FileSystemError("cannot set attributes: " + path.string(), path.string());
}

bool xattr_unsupported(int error)
{
    return error == ENOTSUP || error == EPERM || error == EACCES;
}

/// What tells one file from a later one of the same name in the sidecar: the inode alone can be reused at once
/// by a file created after the old one was removed, so the birth time (where the file system records it) is part
/// of the identity too.
struct EntryIdentity {
    unsigned long long inode = 0;
    unsigned long long birth_ns = 0;
    bool operator==(const EntryIdentity&) const = default;
};

EntryIdentity identity_of(const fs::path& path, const struct stat& info)
{
    EntryIdentity identity{static_cast<unsigned long long>(info.st_ino), 0};
    struct statx extended {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME) != 0 && extended.stx_ino == info.st_ino) {
        identity.birth_ns = static_cast<unsigned long long>(extended.stx_btime.tv_sec) * 1000000000ULL +
                            extended.stx_btime.tv_nsec;
    }
    return identity;
}

/// One line per entry: inode, birth time in nanoseconds (0 when unknown), stored bits, name (the rest of the line).
std::optional<std::uint32_t> sidecar_lookup(const fs::path& path, const EntryIdentity& identity)
{
    std::ifstream in(path.parent_path() / kSidecarName);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        EntryIdentity stored;
        std::uint32_t bits = 0;
        std::string name;
        if (fields >> stored.inode >> stored.birth_ns >> bits && std::getline(fields >> std::ws, name) &&
            name == path.filename().string() && stored == identity) {
            return bits & kStoredBits;
        }
    }
    return std::nullopt;
}

void sidecar_store(const fs::path& path, const EntryIdentity& identity, std::uint32_t bits)
{
    fs::path sidecar = path.parent_path() / kSidecarName;
    std::ostringstream kept;
    std::ifstream in(sidecar);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        EntryIdentity stored_identity;
        std::uint32_t stored = 0;
        std::string name;
        if (fields >> stored_identity.inode >> stored_identity.birth_ns >> stored &&
            std::getline(fields >> std::ws, name) && name != path.filename().string()) {
            kept << line << '\n';
        }
    }
    kept << identity.inode << ' ' << identity.birth_ns << ' ' << bits << ' ' << path.filename().string() << '\n';
    fs::path temp = sidecar;
    temp += ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << kept.str();
    out.close();
    std::error_code error;
    if (!out || (fs::rename(temp, sidecar, error), error)) {
        fs::remove(temp, error);
        cannot_set(path);
    }
}

/// The hidden and archive bits stored for the entry, absent when none were ever stored.
std::optional<std::uint32_t> stored_bits(const fs::path& path, const struct stat& info, bool sidecar_only)
{
    if (!sidecar_only) {
        char buffer[32] = {};
        ssize_t n = ::lgetxattr(path.c_str(), kXattrName, buffer, sizeof buffer - 1);
        if (n >= 0) {
            return static_cast<std::uint32_t>(std::strtoul(buffer, nullptr, 10)) & kStoredBits;
        }
        // A link cannot carry a user extended attribute, so its attributes may sit in the sidecar.
        if (errno != ENODATA && !xattr_unsupported(errno)) {
            cannot_read(path);
        }
    }
    return sidecar_lookup(path, identity_of(path, info));
}

/// Stores the hidden and archive bits in the extended attribute, or in the sidecar where the file system
/// refuses one.
void store_bits(const fs::path& path, const struct stat& info, std::uint32_t bits, bool sidecar_only)
{
    if (!sidecar_only) {
        const std::string text = std::to_string(bits);
        if (::lsetxattr(path.c_str(), kXattrName, text.data(), text.size(), 0) == 0) {
            return;
        }
        if (!xattr_unsupported(errno)) {
            cannot_set(path);
        }
    }
    sidecar_store(path, identity_of(path, info), bits);
}

} // namespace

std::uint32_t DosAttributes::get(const fs::path& path) const
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        cannot_read(path);
    }
    std::uint32_t word = 0;
    if (S_ISDIR(info.st_mode)) {
        word |= dos::kDirectory;
    }
    if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
        word |= dos::kReadOnly;
    }
    std::optional<std::uint32_t> stored = stored_bits(path, info, m_sidecar_only);
    word |= stored.value_or(S_ISREG(info.st_mode) ? dos::kArchive : 0);
    if (path.filename().string().rfind('.', 0) == 0) {
        word |= dos::kHidden;
    }
    return word == 0 ? dos::kNormal : word;
}

void DosAttributes::set(const fs::path& path, std::uint32_t word) const
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        cannot_set(path);
    }
    const bool link = S_ISLNK(info.st_mode);
    const mode_t mode = (word & dos::kReadOnly) ? (info.st_mode & ~S_IWUSR) : (info.st_mode | S_IWUSR);
    // The bits are stored while the owner may still write: without the write permission an ordinary user
    // cannot change the extended attribute, and a stale one would win over the sidecar on the next read.
    if (!link && (info.st_mode & S_IWUSR) == 0 && ::chmod(path.c_str(), (info.st_mode | S_IWUSR) & 07777) != 0) {
        cannot_set(path);
    }
    try {
        store_bits(path, info, word & kStoredBits, m_sidecar_only);
    } catch (...) {
        ::chmod(path.c_str(), info.st_mode & 07777);
        throw;
    }
    if (!link && (mode & 07777) != ((info.st_mode | S_IWUSR) & 07777) && ::chmod(path.c_str(), mode & 07777) != 0) {
        cannot_set(path);
    }
}

void DosAttributes::set_flag(const fs::path& path, std::uint32_t flag, bool enabled) const
{
    std::uint32_t word = get(path);
    set(path, enabled ? (word | flag) : (word & ~flag));
}

} // namespace zedo::platform
