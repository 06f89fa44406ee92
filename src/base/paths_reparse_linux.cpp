// Link detection on POSIX systems, where every redirection of a path is a symbolic link.
#include <system_error>

#include "base/paths.h"

namespace zedo::base {

bool is_reparse_point(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::symlink;
}

} // namespace zedo::base
