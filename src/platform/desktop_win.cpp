/*
 * Carries out the desktop requests through the Windows shell, registry and system settings.
 * Failure is reported in different ways: opening a target throws, the taskbar identity and the
 * motion setting answer false, and the uninstall list comes back shorter or empty.
 */
#include "platform/desktop.h"

#include "base/paths.h"
#include "platform/win_text.h"

#include <windows.h>

namespace zedo::platform {

namespace {

constexpr UINT kClientAreaAnimation = 0x1042; // SPI_GETCLIENTAREAANIMATION

/// Reads one string value of an open key; false when it is missing or not a string.
bool read_string(HKEY key, const wchar_t* name, std::string& value)
{
    // The first query passes no buffer and yields the type and the size in bytes. REG_EXPAND_SZ
    // values are accepted too, but their variables are left unexpanded.
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    // The size is in bytes and the buffer in characters: "abc" stored with its terminator has size
    // 8, giving 4 + 1 characters. After the second query the buffer is cut to 4, and the loop
    // below drops the terminator, leaving 3.
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    // A value that has grown since the first query no longer fits and counts as unreadable.
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
        return false;
    }
    buffer.resize(size / sizeof(wchar_t));
    // Registry strings may be stored with no terminator, one or several, so all trailing ones are
    // stripped.
    while (!buffer.empty() && buffer.back() == L'\0') {
        buffer.pop_back();
    }
    value = narrow(buffer);
    return true;
}

class RegistryUninstallEntries final : public UninstallEntryProvider {
public:
    std::vector<UninstallEntry> current_user_entries() const override
    {
        std::vector<UninstallEntry> entries;
        HKEY root = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ,
                            &root) != ERROR_SUCCESS) {
            return entries;
        }
        // Stays 0 when the query below fails, so the loop does not run and the list is empty.
        DWORD count = 0;
        ::RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
        for (DWORD index = 0; index < count; ++index) {
            wchar_t name[256];
            // In and out parameter: it goes in as the buffer size and comes back as the name's
            // length, so it must be reset for each key. Key names have at most 255 characters,
            // which leaves room for the terminator.
            DWORD length = 256;
            HKEY sub = nullptr;
            if (::RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
                ::RegOpenKeyExW(root, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) {
                break;
            }
            UninstallEntry entry;
            // Both values must be readable for the entry to count; an empty string is still a
            // readable value.
            if (read_string(sub, L"DisplayName", entry.display_name) &&
                read_string(sub, L"InstallLocation", entry.install_location)) {
                entries.push_back(std::move(entry));
            }
            ::RegCloseKey(sub);
        }
        ::RegCloseKey(root);
        return entries;
    }
};

} // namespace

void shell_open(const std::filesystem::path& target)
{
    HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", std::filesystem::absolute(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // The returned handle is really a number, where values above 32 mean success. Both association
    // codes lie below that limit, so they have to be tested before the general failure.
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    if (code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE)
        throw ShellOpenUnsupported();
    if (code <= 32) {
        throw ShellOpenError("无法打开：" + base::path_utf8(target) + "：" + last_error_text());
    }
}

bool configure_taskbar_identity(const std::string& app_id)
{
    using SetAppId = HRESULT(WINAPI*)(PCWSTR);
    HMODULE shell32 = ::LoadLibraryW(L"shell32.dll");
    FARPROC function =
        shell32 == nullptr ? nullptr : ::GetProcAddress(shell32, "SetCurrentProcessExplicitAppUserModelID");
    if (function == nullptr) {
        return false;
    }
    std::wstring wide = widen(app_id);
    // An HRESULT is negative on failure, so zero and positive codes count as accepted.
    return reinterpret_cast<SetAppId>(reinterpret_cast<void*>(function))(wide.c_str()) >= 0;
}

bool reduced_motion_preferred(const EnvLookup&)
{
    // If the setting cannot be read, the answer is false and animations stay on.
    BOOL animations = TRUE;
    if (!::SystemParametersInfoW(kClientAreaAnimation, 0, &animations, 0)) {
        return false;
    }
    return animations == FALSE;
}

std::string system_code_page()
{
    // With code page 936 this gives "cp936".
    return "cp" + std::to_string(::GetACP());
}

std::unique_ptr<UninstallEntryProvider> make_uninstall_entry_provider()
{
    return std::make_unique<RegistryUninstallEntries>();
}

} // namespace zedo::platform
