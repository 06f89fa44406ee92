#pragma once

#include <filesystem>
#include <string>

namespace zedo::testing {

/// The system's python3 found on the search path, or an empty path when there is none.
std::filesystem::path system_python3();

/// Writes an executable stand-in for the student's interpreter at `path`: it answers the scorer's version probe
/// (a "-c" program that reads `version_info`) with `version` and hands every other call to the system's
/// python3. `prelude` is shell text run first (for instance an export of PYTHONPATH). Returns `path`.
std::filesystem::path write_python_standin(const std::filesystem::path& path, const std::string& version = "3.5.4",
                                           const std::string& prelude = "");

} // namespace zedo::testing
