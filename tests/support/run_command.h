#pragma once

#include <string>

namespace zedo::testing {

/// What a shell command printed and how it ended.
struct CommandRun {
    int status = -1; // the exit status, -1 when it did not exit normally
    std::string output;
};

/// Runs a command (UTF-8 text, paths in it too) through the shell and collects its standard output (add "2>&1"
/// for both streams).
CommandRun run_command(const std::string& command);

/// Runs the built zedo-cli with `arguments` (standard error included in the output).
CommandRun run_cli(const std::string& arguments);

} // namespace zedo::testing
