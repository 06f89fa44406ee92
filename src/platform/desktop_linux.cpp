#include "platform/desktop.h"

#include "platform/process.h"

namespace zedo::platform {

namespace {

/// Linux has no registry: nobody installs through it, so there are no entries.
class NoUninstallEntries final : public UninstallEntryProvider {
public:
    std::vector<UninstallEntry> current_user_entries() const override { return {}; }
};

} // namespace

void shell_open(const std::filesystem::path& target)
{
    ProcessOptions options;
    options.arguments = {"xdg-open", std::filesystem::absolute(target).string()};
    try {
        start_detached(options);
    } catch (const ProcessError& error) {
        throw ShellOpenError(std::string("cannot open ") + target.string() + ": " + error.what());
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
