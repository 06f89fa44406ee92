/*
 * Asks Windows for the path of the module the process was started from, then resolves links in it.
 */
#include "platform/own_executable.h"

#include <windows.h>

#include <string>

#include "base/errors.h"

namespace zedo::platform {

std::filesystem::path own_executable_path()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A truncated path returns the full buffer size, 32768, so that length is refused along with
    // the failure value 0.
    if (length == 0 || length >= buffer.size()) {
        throw base::FileSystemError("cannot find the launcher's own executable");
    }
    buffer.resize(length);
    return std::filesystem::canonical(std::filesystem::path(buffer));
}

} // namespace zedo::platform
