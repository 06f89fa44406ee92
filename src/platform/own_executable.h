#pragma once

#include <filesystem>

namespace zedo::platform {

/// The absolute path of the running executable, links resolved. FileSystemError when it cannot be found.
std::filesystem::path own_executable_path();

} // namespace zedo::platform
