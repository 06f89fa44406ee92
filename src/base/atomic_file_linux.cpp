// POSIX steps of an atomic replacement: O_EXCL creation, fsync of the file, rename, fsync of the folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/atomic_file_platform.h"
#include "base/paths.h"
#include "base/errors.h"

namespace zedo::base::detail {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument, so that building the message here cannot alter it.
[[noreturn]] void fail(const std::string& what, const fs::path& path, int error)
{
    throw FileSystemError(what + ": " + std::strerror(error), base::path_utf8(path));
}

// Closes the descriptor on every path out of a step.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Forgets the descriptor even when ::close fails, because Linux releases the number anyway and
    // a second close could hit a file opened since. An explicit call gets the result; the
    // destructor drops it.
    int close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// ::write may accept fewer bytes than asked, so the loop goes on from the offset reached: if 4 of
// 10 bytes are taken, the next call offers 6 from offset 4.
void write_all(int fd, std::string_view bytes, const fs::path& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                // A signal interrupted the call before any byte was written, so the same range is
                // offered again.
                continue;
            }
            fail("cannot write temporary file", path, errno);
        }
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

void write_synced_file(const fs::path& temp, std::string_view bytes)
{
    // The mode 0666 is narrowed by the process's umask, and O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        fail("cannot create temporary file", temp, errno);
    }
    write_all(fd.get(), bytes, temp);
    // Synced before the rename, or a crash could leave the target's name on a file whose data
    // never reached the disk.
    if (::fsync(fd.get()) != 0) {
        fail("cannot sync temporary file", temp, errno);
    }
    // Closed explicitly because some file systems report a write error only at this point.
    if (fd.close() != 0) {
        fail("cannot close temporary file", temp, errno);
    }
}

void replace_file(const fs::path& temp, const fs::path& target)
{
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        fail("cannot replace file", target, errno);
    }
    // The rename itself becomes durable only when the folder entry is synced as well.
    const fs::path folder = target.parent_path();
    // For a bare file name the parent is empty, and the folder to sync is the current one.
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail("cannot open folder", folder, errno);
    }
    // EINVAL is accepted: it is the answer of a file system that cannot sync folders.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        fail("cannot sync folder", folder, errno);
    }
}

std::error_code move_without_replacing(const fs::path& from, const fs::path& to)
{
    // The kernel checks for `to` and renames in one step, so nothing can appear there in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // These two errors mean that the flag or the call is unsupported and lead to the fallback.
    // Others are returned, among them EEXIST, which compares equal to std::errc::file_exists.
    if (errno != EINVAL && errno != ENOSYS) {
        return {errno, std::generic_category()};
    }
    // A file system without the exclusive rename: look first, which leaves only a narrow race.
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
    if (fs::exists(fs::symlink_status(to, error))) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

void remove_quietly(const fs::path& path)
{
    ::unlink(path.c_str());
}

std::string process_id_text()
{
    return std::to_string(::getpid());
}

std::string thread_id_text()
{
    return std::to_string(static_cast<long>(::syscall(SYS_gettid)));
}

} // namespace zedo::base::detail
