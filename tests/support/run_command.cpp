#include "support/run_command.h"

#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include "platform/win_text.h"
#else
#include <sys/wait.h>
#endif

namespace zedo::testing {

CommandRun run_command(const std::string& command)
{
    CommandRun result;
#ifdef _WIN32
    // The output goes to a file of its own, read once the command has ended: a process the command makes Windows
    // start (under Wine the desktop, explorer.exe) may inherit a pipe's write end and keep it open long after, so
    // reading a pipe until its end could wait for ever. A "2>&1" that ends the command moves behind the file's
    // redirection, so standard error goes to the file too. cmd.exe /c drops the first and the last quote of the
    // line; the outer pair keeps the command's own quotes.
    std::string line = command;
    std::string error_too;
    if (const std::string both = " 2>&1"; line.ends_with(both)) {
        line.resize(line.size() - both.size());
        error_too = both;
    }
    const TempDir folder;
    const std::filesystem::path output = folder / "output";
    // The command is UTF-8 text: _wsystem hands it to cmd.exe whole, where system would pass it through the
    // ANSI code page and lose every character the code page lacks.
    const std::wstring whole =
        L"\"" + platform::widen(line) + L" > \"" + output.wstring() + L"\"" + platform::widen(error_too) + L"\"";
    const int status = ::_wsystem(whole.c_str());
    if (std::FILE* file = ::_wfopen(output.c_str(), L"rb")) {
        char buffer[4096];
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, file)) {
            result.output.append(buffer, count);
        }
        std::fclose(file);
    }
    // The C runtime's _wsystem gives the command's exit code itself.
    result.status = status;
#else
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
    return run_command(std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/zedo-cli/zedo-cli " + arguments +
                       " 2>&1");
}

} // namespace zedo::testing
