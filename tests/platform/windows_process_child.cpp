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

#include <fcntl.h>
#include <io.h>

int main(int argc, char** argv)
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            std::cout << argv[i] << '|';
    } else if (mode == "env" && argc > 2) {
        const char* value = std::getenv(argv[2]);
        std::cout << (value != nullptr ? value : "<unset>") << '|' << std::filesystem::current_path().string();
    } else if (mode == "streams") {
        std::cout << "out" << std::flush;
        std::cerr << "err" << std::flush;
    } else if (mode == "echo") {
        std::cout << std::cin.rdbuf();
    } else if (mode == "bytes" && argc > 2) {
        const std::string block(65536, 'x');
        for (long long left = std::atoll(argv[2]); left > 0; left -= static_cast<long long>(block.size())) {
            std::cout.write(block.data(), static_cast<std::streamsize>(
                                              left < static_cast<long long>(block.size()) ? left : block.size()));
        }
    } else if (mode == "exit" && argc > 2) {
        return std::atoi(argv[2]);
    } else if (mode == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(argv[2])));
    } else {
        std::cerr << "unknown mode\n";
        return 100;
    }
    return 0;
}
