#pragma once

#include <string>
#include <vector>

namespace zedo::platform {

/// The program's command-line arguments as UTF-8 text, the program's name first; what main() takes them from.
///
/// Windows: main() gets them in the ANSI code page, where a character the code page lacks (a Chinese folder name
/// on a Western system) is lost, so they are read from the wide command line (GetCommandLineW, split by
/// CommandLineToArgvW as the C runtime splits it); `argc` and `argv` are used only when that fails. Linux:
/// `argv` as it is, which is the UTF-8 the rest of the program speaks.
std::vector<std::string> program_arguments(int argc, char** argv);

} // namespace zedo::platform
