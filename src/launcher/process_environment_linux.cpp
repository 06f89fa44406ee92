/*
 * Splits the environment block into names and values at the first "=", so "A=b=c" gives "A" the
 * value "b=c".
 */
#include "launcher/process_environment.h"

extern char** environ;

namespace zedo::launcher {

std::map<std::string, std::string> process_environment()
{
    std::map<std::string, std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        // Entries without "=" or with an empty name are skipped.
        if (equals != std::string::npos && equals > 0) {
            out.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return out;
}

} // namespace zedo::launcher
