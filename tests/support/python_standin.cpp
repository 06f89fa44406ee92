/*
 * Searches PATH for the real python3 and writes a shell script that poses as an interpreter of a
 * chosen version, with that python3 doing the actual work.
 */
#include "support/python_standin.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zedo::testing {

std::filesystem::path system_python3()
{
    const char* search = std::getenv("PATH");
    std::stringstream folders(search != nullptr ? search : "");
    std::string folder;
#ifdef _WIN32
    const char separator = ';';
    const char* const name = "python3.exe";
#else
    const char separator = ':';
    const char* const name = "python3";
#endif
    while (std::getline(folders, folder, separator)) {
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        // An empty entry, as in "/usr/bin::/bin", would leave a bare relative name looked up in
        // the current folder. With the error_code overload a failed check counts as no match
        // instead of throwing.
        if (!folder.empty() && std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return {};
}

std::filesystem::path write_python_standin(const std::filesystem::path& path, const std::string& version,
                                           const std::string& prelude)
{
    // The python3 path is fixed when the script is written, so PATH changes in the prelude do not
    // redirect it.
    std::ofstream(path) << "#!/bin/sh\n"
                        << prelude << "\n"
                        << "if [ \"$1\" = \"-c\" ]; then\n"
                        << "  case \"$2\" in\n"
                        << "    *version_info*) echo \"" << version << "\"; exit 0 ;;\n"
                        << "  esac\n"
                        << "fi\n"
                        << "exec \"" << system_python3().string() << "\" \"$@\"\n";
    // A newly written file lacks the execute permission.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return path;
}

} // namespace zedo::testing
