#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zedo::launcher {

/// The launcher's command line. Every argument that is not one of its four options is kept, in order, for the
/// application.
struct LauncherOptions {
    bool migrate = false;
    std::optional<std::filesystem::path> install_dir;
    std::string baseline_version = "1.1.4";
    bool no_launch = false;
    std::vector<std::string> app_arguments;
};

/// Parses the arguments after the program name. `--install-dir` and `--baseline-version` take the next
/// argument (or the text after "="); a missing value is a ValueError.
LauncherOptions parse_launcher_arguments(const std::vector<std::string>& args);

} // namespace zedo::launcher
