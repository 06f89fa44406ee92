/*
 * Gives access to the process environment and to the folders derived from it, with text in UTF-8
 * on both platform branches. The content root comes from a lookup function passed in by the
 * caller: the setting is read through non_blank_env, and the executable's folder is used when that
 * yields nothing.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <cwchar>

#ifdef _WIN32
#include "platform/win_text.h"

#include <windows.h>
#else
#include <unistd.h>

extern char** environ;
#endif

namespace zedo::platform {

std::optional<std::string> process_env(const std::string& name)
{
#ifdef _WIN32
    const wchar_t* value = ::_wgetenv(widen(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return narrow(value);
#else
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

std::map<std::string, std::string> process_environment()
{
    std::map<std::string, std::string> result;
#ifdef _WIN32
    wchar_t* block = ::GetEnvironmentStringsW();
    // The block is a run of NUL-terminated strings closed by an empty one, so each step skips the
    // text and its terminator.
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::string text = narrow(entry);
        // Entries such as "=C:=C:\\" name per-drive folders; their name starts after the first character.
        std::size_t equals = text.find('=', 1);
        // "=C:=C:\dir" splits at index 3 into "=C:" and "C:\dir". emplace keeps the first entry if
        // a name occurs twice.
        if (equals != std::string::npos) {
            result.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    ::FreeEnvironmentStringsW(block);
#else
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        // Only the first '=' separates, so "A=b=c" gives the name "A" and the value "b=c".
        std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            result.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
#endif
    return result;
}

std::filesystem::path executable_folder()
{
#ifdef _WIN32
    // Sized for the longest path Windows supports, so there is no retry with a larger buffer.
    std::wstring buffer(32768, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, for example without a mounted /proc, the working directory is
    // the fallback.
    return error ? std::filesystem::current_path() : self.parent_path();
#endif
}

std::optional<std::string> non_blank_env(const EnvLookup& env, const std::string& name)
{
    std::optional<std::string> value = env(name);
    // The test trims nothing from the result: " x " comes back with its spaces, while "" and " "
    // count as absent.
    if (!value || value->find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::filesystem::path> content_root_setting(const EnvLookup& env)
{
    const std::optional<std::string> value = non_blank_env(env, kContentRootVariable);
    if (!value) {
        return std::nullopt;
    }
    // Going through u8string makes the path read the bytes as UTF-8 instead of the platform's
    // narrow encoding.
    return std::filesystem::path(std::u8string(value->begin(), value->end()));
}

std::filesystem::path content_root_or_executable_folder(const EnvLookup& env)
{
    std::optional<std::filesystem::path> setting = content_root_setting(env);
    return setting ? *setting : executable_folder();
}

} // namespace zedo::platform
