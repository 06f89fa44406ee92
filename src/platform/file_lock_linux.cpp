/*
 * Takes a file lock with a non-blocking flock on a fresh descriptor, which the FileLock then owns
 * until reset closes it.
 */
#include "platform/file_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/errors.h"

namespace zedo::platform {

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path)
{
    // O_NOFOLLOW makes a link in the last component an error instead of locking its target.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw base::FileSystemError("cannot lock file: " + path.string(), path.string());
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first because close may change errno, which decides between "held elsewhere" and a
        // real failure.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::nullopt;
        throw base::FileSystemError("cannot lock file: " + path.string(), path.string());
    }
    return FileLock(fd);
}

void FileLock::reset() noexcept
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle)); // closing the descriptor drops its lock
    m_handle = -1;
}

} // namespace zedo::platform
