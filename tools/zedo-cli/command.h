#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zedo::cli {

/// One subcommand of zedo-cli: its one-line summary and the function that runs it with the remaining arguments.
struct Command {
    std::string summary;
    std::function<int(const std::vector<std::string>& args)> run;
};

/// The table of subcommands, filled by the CommandRegistration objects of the cmd_*.cpp files.
std::map<std::string, Command>& commands();

/// Registers a subcommand at start-up: `static CommandRegistration reg("name", "summary", run);`.
struct CommandRegistration {
    CommandRegistration(const std::string& name, std::string summary,
                        std::function<int(const std::vector<std::string>&)> run);
};

} // namespace zedo::cli
