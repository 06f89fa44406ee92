/*
 * Reads the wide-character environment block and returns it as a map of UTF-8 names and values.
 */
#include "launcher/process_environment.h"

#include <windows.h>

namespace zedo::launcher {
namespace {

std::string utf8_of(const wchar_t* text, int length)
{
    // The first call only measures; the explicit length leaves the terminator out of the size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    }
    return out;
}

} // namespace

std::map<std::string, std::string> process_environment()
{
    std::map<std::string, std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return out;
    }
    // The block is a run of null-terminated strings closed by an empty one.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::string text = utf8_of(entry, static_cast<int>(wcslen(entry)));
        // Entries such as "=C:=C:\" name per-drive folders; they have no name before their first "=".
        const std::size_t equals = text.find('=', 1);
        // For "=C:=C:\" the search from index 1 finds position 3, giving the name "=C:".
        if (equals != std::string::npos) {
            out.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    FreeEnvironmentStringsW(block);
    return out;
}

} // namespace zedo::launcher
