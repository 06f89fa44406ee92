// Byte sources in memory; the file sources live in byte_source_file_linux.cpp and byte_source_file_win.cpp.
#include "formats/byte_source.h"

#include <algorithm>
#include <cstring>

namespace zedo::formats {

namespace {

class MemoryReader final : public ByteReader {
public:
    explicit MemoryReader(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) override
    {
        if (offset >= m_bytes.size()) {
            return 0;
        }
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

std::shared_ptr<ByteSource> memory_source(std::string bytes) { return std::make_shared<MemorySource>(std::move(bytes)); }

} // namespace zedo::formats
