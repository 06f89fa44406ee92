// Regular files on Windows, with standard streams. Every open refuses anything but a regular file that is no
// link, so a path redirected after an earlier check is not read.
#include "platform/regular_file.h"

#include <fstream>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"

namespace zedo::platform {

namespace {

namespace fs = std::filesystem;

// Throws unless the path itself is a regular file. symlink_status does not follow links, so a link
// is refused even when its target is regular, and so is a missing path.
void require_regular_file(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || error) {
        throw base::FileSystemError("not a regular file", base::path_utf8(path));
    }
}

} // namespace

struct RegularFileReader::Handle {
    fs::path path;
    std::ifstream stream;
};

RegularFileReader::RegularFileReader(const fs::path& path) : m_handle(std::make_unique<Handle>())
{
    // Kept for the messages of later read errors and for size().
    m_handle->path = path;
    require_regular_file(path);
    m_handle->stream.open(path, std::ios::binary);
    if (!m_handle->stream) {
        throw base::FileSystemError("cannot open file", base::path_utf8(path));
    }
}

RegularFileReader::~RegularFileReader() = default;

std::size_t RegularFileReader::read_at(std::uint64_t offset, char* out, std::size_t size)
{
    std::ifstream& stream = m_handle->stream;
    // A read that reached the end leaves eof and fail set, and seekg would then fail, so the state
    // is cleared before each seek.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    if (!stream) {
        return 0;
    }
    stream.read(out, static_cast<std::streamsize>(size));
    // Only bad counts as an error. A short read sets eof and fail but is normal: 8 bytes asked at
    // offset 6 of a 10-byte file give a gcount of 4.
    if (stream.bad()) {
        throw base::FileSystemError("cannot read file", base::path_utf8(m_handle->path));
    }
    return static_cast<std::size_t>(stream.gcount());
}

std::uint64_t RegularFileReader::size() const
{
    return size_of(m_handle->path);
}

std::uint64_t RegularFileReader::size_of(const fs::path& path)
{
    require_regular_file(path);
    std::error_code error;
    // Asks the file system by path, without opening the file.
    const std::uintmax_t bytes = fs::file_size(path, error);
    if (error) {
        throw base::FileSystemError("cannot inspect file: " + error.message(), base::path_utf8(path));
    }
    return bytes;
}

} // namespace zedo::platform
