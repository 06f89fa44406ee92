// The child program of the Windows process tests: what it does is named by its first argument.
//   args A B ...   prints each argument followed by "|" (as the C runtime split the command line)
//   env NAME       prints the variable's value, "|" and the working folder
//   streams        writes "out" to standard output and "err" to standard error
//   echo           copies standard input to standard output
//   bytes N        writes N bytes of 'x' to standard output
//   exit N         ends with exit code N
//   sleep MS       sleeps, then ends with 0

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Text in and out is UTF-8, whatever the system code page: the arguments and variables are read wide.
std::string utf8(const wchar_t* text)
{
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(count > 0 ? count - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), count, nullptr, nullptr);
    return result;
}

std::vector<std::string> arguments()
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(utf8(wide[i]));
    ::LocalFree(wide);
    return result;
}

} // namespace

int main()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    const std::vector<std::string> argv = arguments();
    const int argc = static_cast<int>(argv.size());
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            std::cout << argv[i] << '|';
    } else if (mode == "env" && argc > 2) {
        const std::wstring name(argv[2].begin(), argv[2].end());
        const wchar_t* value = _wgetenv(name.c_str());
        std::cout << (value != nullptr ? utf8(value) : "<unset>") << '|'
                  << utf8(std::filesystem::current_path().c_str());
    } else if (mode == "streams") {
        std::cout << "out" << std::flush;
        std::cerr << "err" << std::flush;
    } else if (mode == "echo") {
        std::cout << std::cin.rdbuf();
    } else if (mode == "bytes" && argc > 2) {
        const std::string block(65536, 'x');
        for (long long left = std::atoll(argv[2].c_str()); left > 0; left -= static_cast<long long>(block.size())) {
            std::cout.write(block.data(), static_cast<std::streamsize>(
                                              left < static_cast<long long>(block.size()) ? left : block.size()));
        }
    } else if (mode == "exit" && argc > 2) {
        return std::atoi(argv[2].c_str());
    } else if (mode == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(argv[2].c_str())));
    } else {
        std::cerr << "unknown mode\n";
        return 100;
    }
    return 0;
}
