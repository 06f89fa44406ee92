#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zedo::formats {

/// An open view of a source's bytes for one read operation; a file source closes its handle when it goes.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    /// Reads up to `size` bytes at `offset` into `out`; returns how many were read (fewer only at the end).
    /// Throws base::FileSystemError when the system refuses the read.
    virtual std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) = 0;
};

/// The bytes a package is read from: a file (opened anew for every operation, so no handle is kept) or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// The size in bytes, as of now.
    virtual std::uint64_t size() const = 0;
    /// Opens the source for one operation.
    virtual std::unique_ptr<ByteReader> open() const = 0;
    /// The file's path, or empty for memory.
    virtual std::filesystem::path path() const { return {}; }
};

/// A regular file. Throws base::FileSystemError when it cannot be opened.
std::shared_ptr<ByteSource> file_source(const std::filesystem::path& path);

/// Bytes in memory; the source keeps its own copy.
std::shared_ptr<ByteSource> memory_source(std::string bytes);

} // namespace zedo::formats
