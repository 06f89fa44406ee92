/*
 * Copies the arguments into owned strings, leaving their bytes unchanged.
 */
#include "platform/command_line.h"

namespace zedo::platform {

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace zedo::platform
