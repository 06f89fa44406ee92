#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "base/errors.h"
#include "base/ids.h"
#include "base/utf8.h"

namespace zedo::base {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error)
{
    throw FileSystemError(what + ": " + std::strerror(error), path.string());
}

// Closes the descriptor on every path out of a write.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

void write_all(int fd, std::string_view bytes, const fs::path& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write temporary file", path, errno);
        }
        done += static_cast<std::size_t>(written);
    }
}

// Writes and syncs the temporary file. O_EXCL and O_NOFOLLOW make sure the bytes never go through a file or
// link that someone else placed under the temporary name.
void write_temporary(const fs::path& temp, std::string_view bytes)
{
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        fail("cannot create temporary file", temp, errno);
    }
    write_all(fd.get(), bytes, temp);
    if (::fsync(fd.get()) != 0) {
        fail("cannot sync temporary file", temp, errno);
    }
    if (fd.close() != 0) {
        fail("cannot close temporary file", temp, errno);
    }
}

// Makes the rename itself durable: the folder entry is synced as well.
void sync_folder(const fs::path& folder)
{
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail("cannot open folder", folder, errno);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        fail("cannot sync folder", folder, errno);
    }
}

void replace_with_temporary(const fs::path& target, const fs::path& temp, std::string_view bytes)
{
    write_temporary(temp, bytes);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        fail("cannot replace file", target, errno);
    }
    sync_folder(target.parent_path());
}

} // namespace

fs::path atomic_temp_path(const fs::path& target, TempNaming naming)
{
    const std::string name = target.filename().string();
    if (naming == TempNaming::RandomHex) {
        return target.parent_path() / (name + "." + uuid4_hex() + ".tmp");
    }
    const auto thread = static_cast<long>(::syscall(SYS_gettid));
    return target.parent_path() / (name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(thread));
}

void atomic_write_bytes(const fs::path& target, std::string_view bytes, const AtomicWriteOptions& options)
{
    if (target.filename().empty()) {
        throw FileSystemError("target is not a file name", target.string());
    }
    const fs::path folder = target.parent_path();
    if (options.create_parents && !folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw FileSystemError("cannot create folder: " + error.message(), folder.string());
        }
    }
    const fs::path temp = atomic_temp_path(target, options.naming);
    if (options.naming == TempNaming::ProcessThread) {
        // A leftover of an ended process that had the same identifiers belongs to nobody now.
        ::unlink(temp.c_str());
    }
    try {
        replace_with_temporary(target, temp, bytes);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void atomic_write_text(const fs::path& target, std::string_view utf8, const AtomicWriteOptions& options)
{
    require_utf8(utf8);
    atomic_write_bytes(target, utf8, options);
}

} // namespace zedo::base
