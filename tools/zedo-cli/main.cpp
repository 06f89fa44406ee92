#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/command_line.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

int print_help(std::ostream& out)
{
    out << "usage: zedo-cli COMMAND [ARGS...]\n\ncommands:\n";
    out << "  help  list the commands\n";
    for (const auto& [name, command] : zedo::cli::commands()) {
        out << "  " << name << "  " << command.summary << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // What the commands print is data (canonical JSON, member lists, dumps) compared and stored byte for byte:
    // lines end in "\n" on Windows too, not in the "\r\n" of a text-mode stream.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // On Windows argv holds the ANSI code page's text; the arguments (paths among them) are read as UTF-8.
    const std::vector<std::string> args = zedo::platform::program_arguments(argc, argv);
    if (args.size() < 2 || args[1] == "help" || args[1] == "--help") {
        return print_help(args.size() < 2 ? std::cerr : std::cout) == 0 && args.size() >= 2 ? 0 : 2;
    }
    const auto& table = zedo::cli::commands();
    const auto found = table.find(args[1]);
    if (found == table.end()) {
        std::cerr << "zedo-cli: unknown command '" << args[1] << "' (see 'zedo-cli help')\n";
        return 2;
    }
    try {
        return found->second.run(std::vector<std::string>(args.begin() + 2, args.end()));
    } catch (const std::exception& error) {
        std::cerr << "zedo-cli " << args[1] << ": " << error.what() << "\n";
        return 1;
    }
}
