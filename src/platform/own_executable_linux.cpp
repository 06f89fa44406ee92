/*
 * Follows the kernel's link to the running program with canonical, so the path comes back
 * absolute; a failure becomes a FileSystemError.
 */
#include "platform/own_executable.h"

#include "base/errors.h"

namespace zedo::platform {

std::filesystem::path own_executable_path()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        throw base::FileSystemError("cannot find the launcher's own executable", "/proc/self/exe");
    }
    return path;
}

} // namespace zedo::platform
