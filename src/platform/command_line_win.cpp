/*
 * Rebuilds the argument list from the process's wide command line, converting each entry to a
 * narrow string.
 */
#include "platform/command_line.h"

// windows.h must come before shellapi.h, which relies on its types.
#include <windows.h>

#include <shellapi.h>

#include "platform/win_text.h"

namespace zedo::platform {

std::vector<std::string> program_arguments(int argc, char** argv)
{
    int count = 0;
    // The pointer array and its strings share one block, freed by a single LocalFree after
    // copying.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(narrow(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

} // namespace zedo::platform
