/*
 * Reads one file below a content root with POSIX calls and refuses it when a step on the way is a
 * link or the file changes between examination and reading. owned_read checks the root, walks down
 * part by part and hands the last examination result to read_exactly, which compares it with the
 * opened descriptor and with the number of bytes read.
 */
#include "subjects/owned_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "base/text.h"

namespace fs = std::filesystem;

namespace zedo::subjects {

namespace {

using base::ValueError;

void check_root(const fs::path& root, const std::string& failure) {
    std::error_code error;
    const fs::path absolute = fs::absolute(root, error);
    const fs::path resolved = error ? fs::path() : fs::canonical(absolute, error);
    if (root.empty() || error) {
        throw ValueError("unresolvable verified MS65 content root");
    }
    // Case is ignored, and the second comparison ends both paths with a separator, so "/data/"
    // still equals the resolved "/data". A root reached through a link differs in both forms.
    if (base::casefold(absolute.lexically_normal().string()) != base::casefold(resolved.string()) &&
        base::casefold((absolute.lexically_normal() / "").string()) != base::casefold((resolved / "").string())) {
        throw ValueError(failure);
    }
}

struct stat examine(const fs::path& path, const std::string& failure) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
        throw ValueError(failure);
    }
    return info;
}

std::string read_exactly(const fs::path& path, const struct stat& examined, std::size_t limit,
                         const std::string& failure) {
    // O_NOFOLLOW makes the open fail if the last part has become a link since it was examined.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw ValueError(failure);
    }
    struct stat opened {};
    // Device and inode together identify the file, so one swapped in under the same name after the
    // examination is refused.
    const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
                      opened.st_dev == examined.st_dev && opened.st_ino == examined.st_ino &&
                      opened.st_size == examined.st_size;
    std::string bytes;
    if (same) {
        // One byte more than the limit, so growth shows even at full size: with a limit and size
        // of 100, a grown file yields 101 bytes and fails the comparison below.
        bytes.resize(limit + 1);
        std::size_t total = 0;
        while (total < bytes.size()) {
            const auto n = ::read(fd, bytes.data() + total, bytes.size() - total);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // End of file and a read error both stop the loop; a read cut short is caught by the
            // size comparison.
            if (n <= 0) {
                break;
            }
            total += static_cast<std::size_t>(n);
        }
        bytes.resize(total);
    }
    ::close(fd);
    if (!same || bytes.size() != static_cast<std::size_t>(examined.st_size)) {
        throw ValueError(failure);
    }
    return bytes;
}

} // namespace

std::string owned_read(const fs::path& root, const std::vector<std::string>& parts, std::size_t limit,
                       const std::string& failure) {
    check_root(root, failure);
    fs::path current = fs::absolute(root).lexically_normal();
    examine(current, failure);
    struct stat info {};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        current /= parts[i];
        info = examine(current, failure);
        const bool last = i + 1 == parts.size();
        if (!last && !S_ISDIR(info.st_mode)) {
            throw ValueError(failure);
        }
    }
    // The size is tested for being below 1 before the cast, so a negative value cannot turn into a
    // huge unsigned one.
    if (parts.empty() || !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size < 1 ||
        static_cast<std::size_t>(info.st_size) > limit) {
        throw ValueError(failure);
    }
    return read_exactly(current, info, limit, failure);
}

} // namespace zedo::subjects
