// File byte sources on POSIX systems. Every open refuses anything but a regular file, checked on the open
// descriptor itself, so a file swapped for a FIFO, a device or a link after an earlier check can neither hang
// a read nor redirect it.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"
#include "formats/byte_source.h"

namespace zedo::formats {

namespace {

[[noreturn]] void fail_errno(const std::string& what, const std::filesystem::path& path)
{
    throw base::FileSystemError(what + ": " + std::strerror(errno), path.string());
}

// Opens `path` for reading when it is a regular file and no link. O_NONBLOCK keeps the open itself from
// waiting for a writer on a FIFO; it is cleared again once the descriptor is known to be a regular file.
int open_regular_file(const std::filesystem::path& path, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        fail_errno("cannot open file", path);
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        fail_errno("cannot inspect file", path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw base::FileSystemError("not a regular file", path.string());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        fail_errno("cannot open file", path);
    }
    return fd;
}

class FileReader final : public ByteReader {
public:
    explicit FileReader(const std::filesystem::path& path) : m_path(path)
    {
        m_fd = open_regular_file(path, m_info);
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

    /// The size of the open file, which is the one read, whatever the path names meanwhile.
    std::uint64_t size() const { return static_cast<std::uint64_t>(m_info.st_size); }

private:
    std::filesystem::path m_path;
    struct stat m_info {};
    int m_fd = -1;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::filesystem::path path) : m_path(std::move(path)) {}
    std::uint64_t size() const override { return FileReader(m_path).size(); }
    std::unique_ptr<ByteReader> open() const override { return std::make_unique<FileReader>(m_path); }
    std::filesystem::path path() const override { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

std::shared_ptr<ByteSource> file_source(const std::filesystem::path& path)
{
    FileReader probe(path);
    return std::make_shared<FileSource>(path);
}

} // namespace zedo::formats
