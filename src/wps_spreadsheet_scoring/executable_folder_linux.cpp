/*
 * Resolves the link /proc/self/exe with the non-throwing overload, so that a failed read selects
 * the fallback folder instead of raising an exception.
 */
#include "wps_spreadsheet_scoring/executable_folder.h"

#include <system_error>

namespace zedo::wps_spreadsheet_scoring {

std::filesystem::path executable_folder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : program.parent_path();
}

} // namespace zedo::wps_spreadsheet_scoring
