#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace zedo::platform {

/// A regular file open for reading at any offset. The open refuses anything but a regular file that is no link,
/// so a path swapped for a FIFO, a device or a link after an earlier check can neither hang a read nor redirect it
/// (on Linux checked on the open descriptor itself). Failures raise base::FileSystemError naming the path.
class RegularFileReader {
public:
    explicit RegularFileReader(const std::filesystem::path& path);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    /// Reads up to `size` bytes at `offset` into `out`; returns how many were read (fewer only at the end).
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t size);
    /// The size of the open file, which is the one read, whatever the path names meanwhile.
    std::uint64_t size() const;
    /// The size of the regular file at `path` as of now, refused as the open is.
    static std::uint64_t size_of(const std::filesystem::path& path);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace zedo::platform
