#pragma once

#include <cstdint>
#include <filesystem>

namespace zedo::platform {

/// Bits of the Windows file-attribute word that the program reads and writes.
namespace dos {
inline constexpr std::uint32_t kReadOnly = 1;
inline constexpr std::uint32_t kHidden = 2;
inline constexpr std::uint32_t kDirectory = 16;
inline constexpr std::uint32_t kArchive = 32;
/// A file without any other attribute.
inline constexpr std::uint32_t kNormal = 128;
} // namespace dos

/// Reads and writes the read-only, hidden and archive attributes of an entry (links are not followed).
///
/// Windows: the file-attribute word itself. Linux: read-only is the owner's write permission bit (so it holds
/// for root as well, who may write anyway); hidden and archive are kept in the extended attribute
/// `user.zedo.dosattr`, or, where the file system refuses extended attributes, in the sidecar file
/// ".zedo-dosattr" of the entry's folder (keyed by name and inode). An entry whose name begins with "." is
/// always hidden; a regular file that never had its attributes set has archive set, as a new file on Windows.
/// Failures raise FileSystemError "cannot read attributes: <path>" or "cannot set attributes: <path>".
class DosAttributes {
public:
    /// `sidecar_only` skips the extended attribute (for tests of file systems without them). No effect on
    /// Windows.
    explicit DosAttributes(bool sidecar_only = false) : m_sidecar_only(sidecar_only) {}

    /// The attribute word: read-only, hidden, archive, directory, and normal when none of them applies.
    std::uint32_t get(const std::filesystem::path& path) const;
    /// Sets read-only, hidden and archive from `word`; other bits are ignored.
    void set(const std::filesystem::path& path, std::uint32_t word) const;
    /// Sets or clears one of read-only, hidden and archive.
    void set_flag(const std::filesystem::path& path, std::uint32_t flag, bool enabled) const;

private:
    bool m_sidecar_only;
};

} // namespace zedo::platform
