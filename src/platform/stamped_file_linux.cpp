/*
 * Opens files and takes stamps of them through POSIX calls. An open file is examined with fstat
 * and a path with lstat, and both results pass through stamp_from, so the two stamps can be
 * compared field by field. Reads carry their own offset and share no file position.
 */
#include "platform/stamped_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_fd.h"

namespace zedo::platform {

struct StampedFile::Handle {
    PosixFd fd;
};

namespace {

FileStamp stamp_from(const struct stat& info) {
    FileStamp stamp;
    // Directories, FIFOs, devices and links still get a stamp, with regular false.
    stamp.regular = S_ISREG(info.st_mode);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.file_index = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds become one count: 5 s and 7 ns give 5000000007.
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

StampedFile::StampedFile(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
// Defaulted here because unique_ptr needs the complete Handle to delete it. A moved-from
// StampedFile has no handle, so stamp() and read_at() must not be called on it.
StampedFile::StampedFile(StampedFile&&) noexcept = default;
StampedFile& StampedFile::operator=(StampedFile&&) noexcept = default;
StampedFile::~StampedFile() = default;

std::optional<StampedFile> StampedFile::open(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a link put in place after the caller's own check; O_NONBLOCK keeps a FIFO from hanging
    // the open (the stamp then tells it is no regular file).
    PosixFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        return std::nullopt;
    }
    auto handle = std::make_unique<Handle>();
    handle->fd = std::move(fd);
    return StampedFile(std::move(handle));
}

std::optional<FileStamp> StampedFile::stamp() const {
    struct stat info {};
    if (::fstat(m_handle->fd.get(), &info) != 0) {
        return std::nullopt;
    }
    return stamp_from(info);
}

std::optional<std::size_t> StampedFile::read_at(std::uint64_t offset, char* out, std::size_t size) const {
    std::size_t done = 0;
    // pread may return less than asked, so it repeats from offset + done: 100 bytes may arrive as
    // 60 and then 40. An interrupted call is retried, and 0 marks the end of the file.
    while (done < size) {
        const ssize_t got = ::pread(m_handle->fd.get(), out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<FileStamp> stamp_of_path(const std::filesystem::path& path) {
    struct stat info {};
    // lstat describes a link itself, so a link put in the file's place yields a different stamp.
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return stamp_from(info);
}

} // namespace zedo::platform
