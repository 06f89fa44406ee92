#include "support/run_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace zedo::testing {

CommandRun run_command(const std::string& command)
{
    CommandRun result;
#ifdef _WIN32
    // cmd.exe /c drops the first and the last quote of the line; the outer pair keeps the command's own quotes.
    FILE* pipe = ::_popen(("\"" + command + "\"").c_str(), "rb");
#else
    FILE* pipe = ::popen(command.c_str(), "r");
#endif
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, count);
    }
#ifdef _WIN32
    // The C runtime's pclose gives the command's exit code itself.
    result.status = ::_pclose(pipe);
#else
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

CommandRun run_cli(const std::string& arguments)
{
    const char* binary_dir = std::getenv("ZEDO_BINARY_DIR");
#ifdef _WIN32
    const std::filesystem::path cli =
        std::filesystem::path(binary_dir != nullptr ? binary_dir : ".") / "tools" / "zedo-cli" / "zedo-cli.exe";
    return run_command("\"" + cli.lexically_normal().make_preferred().string() + "\" " + arguments + " 2>&1");
#endif
    return run_command(std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/zedo-cli/zedo-cli " +
                       arguments + " 2>&1");
}

} // namespace zedo::testing
