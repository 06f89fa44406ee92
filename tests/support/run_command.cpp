#include "support/run_command.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace zedo::testing {

CommandRun run_command(const std::string& command)
{
    CommandRun result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandRun run_cli(const std::string& arguments)
{
    const char* binary_dir = std::getenv("ZEDO_BINARY_DIR");
    return run_command(std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/zedo-cli/zedo-cli " +
                       arguments + " 2>&1");
}

} // namespace zedo::testing
