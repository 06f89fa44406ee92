// Link detection on Windows: symbolic links, junctions and mount points all carry the reparse-point
// attribute, while the standard library reports only the first of them as a symlink.
#include <windows.h>

#include "base/paths.h"

namespace zedo::base {

bool is_reparse_point(const std::filesystem::path& path)
{
    // A volume's root (C:) is never a link. Wine reports the reparse-point attribute on the root of a drive
    // mapped to a Unix folder (Z:), which would make every path below it look linked.
    if (path.has_root_path() && path.relative_path().empty()) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace zedo::base
