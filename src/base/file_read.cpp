/*
 * Reads files under a size limit in three layers. The lowest stops one byte past the limit, the
 * middle one turns that extra byte into an error, and the last also turns absence into one.
 */
#include "base/file_read.h"
#include "base/paths.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/errors.h"

namespace zedo::base {

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Tested before the error code, which may also be set for a missing file.
    if (status.type() == std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    if (error || status.type() == std::filesystem::file_type::directory) {
        throw FileSystemError("cannot read " + base::path_utf8(path), base::path_utf8(path));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FileSystemError("cannot read " + base::path_utf8(path), base::path_utf8(path));
    }
    std::string content;
    char buffer[8192];
    while (content.size() <= max_bytes && in) {
        // The extra byte marks excess: with a limit of 10, at most 11 bytes are requested, and a
        // size of 11 means too long.
        const std::size_t wanted = std::min(sizeof buffer, max_bytes + 1 - content.size());
        in.read(buffer, static_cast<std::streamsize>(wanted));
        // The final short read sets the fail state but still delivers bytes, so gcount decides how
        // much to append.
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // End of file also sets the fail bit, so only the bad bit counts as a read error.
    if (in.bad()) {
        throw FileSystemError("cannot read " + base::path_utf8(path), base::path_utf8(path));
    }
    return content;
}

std::optional<std::string> read_optional_file_limited(const std::filesystem::path& path, std::size_t max_bytes)
{
    std::optional<std::string> content = read_small_file(path, max_bytes);
    if (content && content->size() > max_bytes) {
        throw FileSystemError("file is larger than " + std::to_string(max_bytes) + " bytes", base::path_utf8(path));
    }
    return content;
}

std::string read_file_limited(const std::filesystem::path& path, std::size_t max_bytes)
{
    std::optional<std::string> content = read_optional_file_limited(path, max_bytes);
    if (!content) {
        throw FileSystemError("cannot open file", base::path_utf8(path));
    }
    return std::move(*content);
}

} // namespace zedo::base
