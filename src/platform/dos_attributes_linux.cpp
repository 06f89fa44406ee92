#include "platform/dos_attributes.h"

#include "base/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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

/// One line per entry: inode, stored bits, name (the rest of the line).
std::optional<std::uint32_t> sidecar_lookup(const fs::path& path, ino_t inode)
{
    std::ifstream in(path.parent_path() / kSidecarName);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned long long stored_inode = 0;
        std::uint32_t bits = 0;
        std::string name;
        if (fields >> stored_inode >> bits && std::getline(fields >> std::ws, name) &&
            name == path.filename().string() && stored_inode == inode) {
            return bits & kStoredBits;
        }
    }
    return std::nullopt;
}

void sidecar_store(const fs::path& path, ino_t inode, std::uint32_t bits)
{
    fs::path sidecar = path.parent_path() / kSidecarName;
    std::ostringstream kept;
    std::ifstream in(sidecar);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned long long stored_inode = 0;
        std::uint32_t stored = 0;
        std::string name;
        if (fields >> stored_inode >> stored && std::getline(fields >> std::ws, name) &&
            name != path.filename().string()) {
            kept << line << '\n';
        }
    }
    kept << static_cast<unsigned long long>(inode) << ' ' << bits << ' ' << path.filename().string() << '\n';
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
    return sidecar_lookup(path, info.st_ino);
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
    if (!S_ISLNK(info.st_mode)) {
        mode_t mode = (word & dos::kReadOnly) ? (info.st_mode & ~S_IWUSR) : (info.st_mode | S_IWUSR);
        if ((mode & 07777) != (info.st_mode & 07777) && ::chmod(path.c_str(), mode & 07777) != 0) {
            cannot_set(path);
        }
    }
    std::string text = std::to_string(word & kStoredBits);
    if (!m_sidecar_only) {
        if (::lsetxattr(path.c_str(), kXattrName, text.data(), text.size(), 0) == 0) {
            return;
        }
        if (!xattr_unsupported(errno)) {
            cannot_set(path);
        }
    }
    sidecar_store(path, info.st_ino, word & kStoredBits);
}

void DosAttributes::set_flag(const fs::path& path, std::uint32_t flag, bool enabled) const
{
    std::uint32_t word = get(path);
    set(path, enabled ? (word | flag) : (word & ~flag));
}

} // namespace zedo::platform
