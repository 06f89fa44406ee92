#include "platform/desktop.h"

#include "platform/process.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

namespace zedo::platform {

namespace {

/// Linux has no registry: nobody installs through it, so there are no entries.
class NoUninstallEntries final : public UninstallEntryProvider {
public:
    std::vector<UninstallEntry> current_user_entries() const override { return {}; }
};

} // namespace

namespace {

bool on_search_path(const char* program)
{
    const std::string folders = process_env("PATH").value_or("");
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code error;
        if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0 &&
            std::filesystem::is_regular_file(std::filesystem::path(folder) / program, error))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Whether the desktop names a default program for folders. xdg-open returns at once only on a full desktop; in
// its generic mode it fails (or runs the program in the foreground), and a detached start sees neither, so the
// program is asked for beforehand.
bool folders_have_a_program()
{
    if (!on_search_path("xdg-mime"))
        return false;
    ProcessOptions query;
    query.arguments = {"xdg-mime", "query", "default", "inode/directory"};
    query.timeout = std::chrono::seconds(2);
    try {
        const ProcessResult result = run_process(query);
        return result.exit_code == 0 && !result.timed_out &&
               result.stdout_data.find_first_not_of(" \t\r\n") != std::string::npos;
    } catch (const ProcessError&) {
        return false;
    }
}

} // namespace

void shell_open(const std::filesystem::path& target)
{
    const std::filesystem::path absolute = std::filesystem::absolute(target);
    std::error_code error;
    if (!on_search_path("xdg-open") || (std::filesystem::is_directory(absolute, error) && !folders_have_a_program()))
        throw ShellOpenUnsupported();
    ProcessOptions options;
    options.arguments = {"xdg-open", absolute.string()};
    try {
        start_detached(options);
    } catch (const ProcessError&) {
        throw ShellOpenError("系统的打开程序（xdg-open）无法启动：" + absolute.string());
    }
}

bool configure_taskbar_identity(const std::string&)
{
    return false;
}

bool reduced_motion_preferred(const EnvLookup& env)
{
    return env("KARVO_REDUCED_MOTION").value_or("") == "1";
}

std::string system_code_page()
{
    return "utf-8";
}

std::unique_ptr<UninstallEntryProvider> make_uninstall_entry_provider()
{
    return std::make_unique<NoUninstallEntries>();
}

} // namespace zedo::platform
