#pragma once

#include <map>
#include <string>

namespace zedo::launcher {

/// A copy of this process's whole environment (UTF-8), which the launcher adjusts for the application.
std::map<std::string, std::string> process_environment();

} // namespace zedo::launcher
