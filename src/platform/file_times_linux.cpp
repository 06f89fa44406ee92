/*
 * Copies and reads modification times through std::filesystem; the copy throws with the path and
 * the system's reason, while the read answers nullopt on failure.
 */
#include "platform/file_times.h"

#include "base/errors.h"
#include "base/paths.h"

#include <chrono>

namespace zedo::platform {

void copy_modified_time(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(from, error);
    if (error) {
        throw base::FileSystemError("cannot read the file time: " + base::path_utf8(from) + " (" + error.message() +
                                        ")",
                                    base::path_utf8(from));
    }
    std::filesystem::last_write_time(to, modified, error);
    if (error) {
        throw base::FileSystemError("cannot set the file time: " + base::path_utf8(to) + " (" + error.message() + ")",
                                    base::path_utf8(to));
    }
}

std::optional<std::int64_t> modified_time_ns(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    // file_clock has an epoch of its own, which need not be 1970, so the time is moved to the
    // system clock before it is counted. A time before 1970 comes out negative.
    const auto since_1970 = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count();
}

} // namespace zedo::platform
