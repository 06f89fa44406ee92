// Byte sources: files, read through the platform's regular-file reader, and memory.
#include "formats/byte_source.h"

#include <algorithm>
#include <cstring>

#include "platform/regular_file.h"

namespace zedo::formats {

namespace {

class FileReader final : public ByteReader {
public:
    explicit FileReader(const std::filesystem::path& path) : m_file(path) {}
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) override
    {
        return m_file.read_at(offset, out, size);
    }

private:
    platform::RegularFileReader m_file;
};

// Holds only the path. size() and open() each go back to the file, so a change made to it between
// calls can show.
class FileSource final : public ByteSource {
public:
    explicit FileSource(std::filesystem::path path) : m_path(std::move(path)) {}
    std::uint64_t size() const override { return platform::RegularFileReader::size_of(m_path); }
    std::unique_ptr<ByteReader> open() const override { return std::make_unique<FileReader>(m_path); }
    std::filesystem::path path() const override { return m_path; }

private:
    std::filesystem::path m_path;
};

// Borrows the bytes instead of copying them, so the MemorySource that opened the reader must
// outlive it.
class MemoryReader final : public ByteReader {
public:
    explicit MemoryReader(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) override
    {
        // An offset at or past the end reads nothing; this check also keeps the subtraction below
        // from wrapping.
        if (offset >= m_bytes.size()) {
            return 0;
        }
        // With 10 bytes held, a request for 4 at offset 8 copies min(4, 2) = 2.
        const std::size_t count = std::min<std::size_t>(size, m_bytes.size() - offset);
        std::memcpy(out, m_bytes.data() + offset, count);
        return count;
    }

private:
    std::string_view m_bytes;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::unique_ptr<ByteReader> open() const override { return std::make_unique<MemoryReader>(m_bytes); }

private:
    std::string m_bytes;
};

} // namespace

std::shared_ptr<ByteSource> file_source(const std::filesystem::path& path)
{
    // Opened only so that an unreadable path fails here and not at the first open(); the probe is
    // closed again on return.
    FileReader probe(path);
    return std::make_shared<FileSource>(path);
}

std::shared_ptr<ByteSource> memory_source(std::string bytes) { return std::make_shared<MemorySource>(std::move(bytes)); }

} // namespace zedo::formats
