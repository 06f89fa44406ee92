#include "formats/byte_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"

namespace zedo::formats {

namespace {

[[noreturn]] void fail_errno(const std::string& what, const std::filesystem::path& path)
{
    throw base::FileSystemError(what + ": " + std::strerror(errno), path.string());
}

class FileReader final : public ByteReader {
public:
    explicit FileReader(const std::filesystem::path& path) : m_path(path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            fail_errno("cannot open file", path);
        }
    }
    ~FileReader() override { ::close(m_fd); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                fail_errno("cannot read file", m_path);
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::filesystem::path path) : m_path(std::move(path)) {}
    std::uint64_t size() const override
    {
        struct stat info {};
        if (::stat(m_path.c_str(), &info) != 0) {
            fail_errno("cannot inspect file", m_path);
        }
        return static_cast<std::uint64_t>(info.st_size);
    }
    std::unique_ptr<ByteReader> open() const override { return std::make_unique<FileReader>(m_path); }
    std::filesystem::path path() const override { return m_path; }

private:
    std::filesystem::path m_path;
};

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

std::shared_ptr<ByteSource> file_source(const std::filesystem::path& path)
{
    FileReader probe(path);
    return std::make_shared<FileSource>(path);
}

std::shared_ptr<ByteSource> memory_source(std::string bytes) { return std::make_shared<MemorySource>(std::move(bytes)); }

} // namespace zedo::formats
