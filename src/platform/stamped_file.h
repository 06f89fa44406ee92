#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

// A file opened for reading together with the stamp that tells whether it was changed or replaced: a check
// that compares the open handle's stamp with the path's stamp notices a file swapped between two reads.
namespace zedo::platform {

/// What the file system reports of one file: (device, file index, size, modification time), plus whether it
/// is a regular file.
struct FileStamp {
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t file_index = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; ///< nanoseconds on Linux, 100-nanosecond ticks on Windows

    bool operator==(const FileStamp&) const = default;
};

/// A file open for reading. The path is opened without following a link in its last component.
class StampedFile {
public:
    /// Opens the file; nothing when it cannot be opened (missing, a link, no access).
    static std::optional<StampedFile> open(const std::filesystem::path& path);

    StampedFile(StampedFile&&) noexcept;
    StampedFile& operator=(StampedFile&&) noexcept;
    ~StampedFile();

    /// The stamp of the open handle now; nothing when the system refuses it.
    std::optional<FileStamp> stamp() const;
    /// Reads up to `size` bytes at `offset`; returns how many were read, fewer only at the end of the file,
    /// and nothing when the read fails.
    std::optional<std::size_t> read_at(std::uint64_t offset, char* out, std::size_t size) const;

private:
    struct Handle;
    explicit StampedFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

/// The stamp of the entry at `path` now, without following a link in its last component; nothing when it is
/// missing or cannot be examined.
std::optional<FileStamp> stamp_of_path(const std::filesystem::path& path);

} // namespace zedo::platform
