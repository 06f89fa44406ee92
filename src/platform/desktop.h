#pragma once

#include "base/errors.h"
#include "platform/environment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zedo::platform {

/// Opening a file or folder with the desktop failed.
class ShellOpenError : public base::Error {
public:
    using Error::Error;
};

/// The desktop offers no way to open the target (no opener, no program for folders). Its text is the one the
/// student reads: "当前系统不支持打开文件夹".
class ShellOpenUnsupported : public ShellOpenError {
public:
    ShellOpenUnsupported() : ShellOpenError("当前系统不支持打开文件夹") {}
};

/// Opens a file or folder with the desktop's default program and does not wait for it: the shell's "open"
/// verb on Windows, `xdg-open` on Linux (started with an argument vector; the path is made absolute so that it
/// can never be read as an option). Fails with ShellOpenUnsupported when the desktop has no program for it
/// (Windows: no association; Linux: no `xdg-open` on the search path, or, for a folder, no default program
/// for folders that `xdg-mime` names, without which `xdg-open` fails where nobody sees it), and with
/// ShellOpenError when the opener cannot be started.
void shell_open(const std::filesystem::path& target);

/// Sets the process's explicit application user-model identity (Windows taskbar grouping). True when the
/// system accepted it; false on other systems or when the function cannot be reached.
bool configure_taskbar_identity(const std::string& app_id);

/// Whether the user asked for reduced motion: on Windows, client-area animations switched off
/// (SPI_GETCLIENTAREAANIMATION); on Linux, the environment variable `KARVO_REDUCED_MOTION` set to "1".
bool reduced_motion_preferred(const EnvLookup& env = process_env);

/// The system's ANSI code page for text exchanged with child programs: "cp<N>" of GetACP on Windows, "utf-8"
/// on Linux. The name is one that base::canonical_encoding accepts for the code pages it knows.
std::string system_code_page();

/// One sub-key of the current user's uninstall entries.
struct UninstallEntry {
    std::string display_name;
    std::string install_location;
};

/// The current user's uninstall entries (`Software\Microsoft\Windows\CurrentVersion\Uninstall` under
/// HKEY_CURRENT_USER). Tests give their own list.
class UninstallEntryProvider {
public:
    virtual ~UninstallEntryProvider() = default;
    /// The entries in registry order; a sub-key whose `DisplayName` or `InstallLocation` cannot be read is
    /// skipped, and a key that cannot be opened gives the entries found so far. Never fails.
    virtual std::vector<UninstallEntry> current_user_entries() const = 0;
};

/// The registry on Windows; an empty list on systems without a registry.
std::unique_ptr<UninstallEntryProvider> make_uninstall_entry_provider();

} // namespace zedo::platform
