#pragma once

#include <filesystem>

namespace zedo::wps_spreadsheet_scoring {

/// The folder of the running program; the current folder when the system cannot tell.
std::filesystem::path executable_folder();

} // namespace zedo::wps_spreadsheet_scoring
