// POSIX and Windows forms of the store's careful file steps.

#include "services/subject_update/subject_update_fs.h"

#include <fcntl.h>

#include <algorithm>

#include "base/errors.h"
#include "base/paths.h"
#include "platform/file_identity.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace zedo::services::subject_fs {
namespace {

// Wraps the few disk calls whose failures the update store has to notice, with one set of bodies
// for Windows and one for POSIX. ExclusiveFile owns a raw descriptor from its constructor to
// finish(), and the destructor closes it only when finish() was not reached. A caller writes, then
// finishes, and only then renames the file and syncs its folder. Failed steps leave through
// fail(), which names the path; is_link and sync_folder never throw.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw base::FileSystemError(what + ": " + base::path_utf8(path));
}

} // namespace

bool is_link(const std::filesystem::path& path) {
    try {
        const auto entry = platform::examine_entry(path);
        // An empty entry means nothing stands at the path, which counts as no link; a dangling
        // link is still meant to be reported as one.
        return entry && entry->kind == platform::EntryKind::Link;
    } catch (const std::exception&) {
        return true;
    }
}

#ifdef _WIN32

void sync_file(const std::filesystem::path& path) {
    // Opened for writing although nothing is written, because Windows flushes only handles with
    // write access.
    const int fd = _wopen(path.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0) fail("cannot open file to sync", path);
    const bool ok = _commit(fd) == 0;
    _close(fd);
    if (!ok) fail("cannot sync file", path);
}

void sync_folder(const std::filesystem::path&) noexcept {
    // Windows makes renames durable through the file system's own journal; folders cannot be opened here.
}

ExclusiveFile::ExclusiveFile(const std::filesystem::path& path) : m_path(path) {
    // Binary mode keeps each byte as given; text mode would turn "\n" into "\r\n" and change size
    // and hash.
    m_fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (m_fd < 0) fail("cannot create file exclusively", path);
}

void ExclusiveFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // _write returns an int, so each call is capped at 1 MiB: 2.5 MiB take at least three
        // calls.
        const int n = _write(m_fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 20)));
        if (n <= 0) fail("cannot write file", m_path);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ExclusiveFile::finish() {
    const bool ok = _commit(m_fd) == 0;
    const bool closed = _close(m_fd) == 0;
    m_fd = -1;
    if (!ok || !closed) fail("cannot sync file", m_path);
}

ExclusiveFile::~ExclusiveFile() {
    if (m_fd >= 0) _close(m_fd);
}

#else

void sync_file(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) fail("cannot open file to sync", path);
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) fail("cannot sync file", path);
}

void sync_folder(const std::filesystem::path& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

ExclusiveFile::ExclusiveFile(const std::filesystem::path& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) fail("cannot create file exclusively", path);
}

void ExclusiveFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n <= 0) fail("cannot write file", m_path);
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ExclusiveFile::finish() {
    const bool ok = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Cleared before fail() can throw, so the destructor does not close the descriptor a second
    // time.
    m_fd = -1;
    if (!ok || !closed) fail("cannot sync file", m_path);
}

ExclusiveFile::~ExclusiveFile() {
    if (m_fd >= 0) ::close(m_fd);
}

#endif

} // namespace zedo::services::subject_fs
