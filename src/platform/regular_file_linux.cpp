// Regular files on POSIX systems. Every open refuses anything but a regular file, checked on the open descriptor
// itself, so a file swapped for a FIFO, a device or a link after an earlier check can neither hang a read nor
// redirect it.
#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"

namespace zedo::platform {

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

} // namespace

struct RegularFileReader::Handle {
    std::filesystem::path path;
    struct stat info {};
    int fd = -1;
};

RegularFileReader::RegularFileReader(const std::filesystem::path& path) : m_handle(std::make_unique<Handle>())
{
    m_handle->path = path;
    m_handle->fd = open_regular_file(path, m_handle->info);
}

RegularFileReader::~RegularFileReader()
{
    ::close(m_handle->fd);
}

std::size_t RegularFileReader::read_at(std::uint64_t offset, char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_handle->fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail_errno("cannot read file", m_handle->path);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint64_t RegularFileReader::size() const
{
    return static_cast<std::uint64_t>(m_handle->info.st_size);
}

std::uint64_t RegularFileReader::size_of(const std::filesystem::path& path)
{
    return RegularFileReader(path).size();
}

} // namespace zedo::platform
