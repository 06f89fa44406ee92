#pragma once

// UTF-8 and UTF-16 conversions for the Windows sources; the rest of the code base speaks UTF-8 only.
#ifdef _WIN32

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace zedo::platform {

/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
inline std::wstring widen(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count);
    return result;
}

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
inline std::string narrow(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    int count =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count, nullptr,
                          nullptr);
    return result;
}

/// The text of the last Windows error, for messages.
inline std::string last_error_text(DWORD code = ::GetLastError())
{
    wchar_t* buffer = nullptr;
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? narrow(std::wstring_view(buffer, length)) : "error " + std::to_string(code);
    if (buffer != nullptr) {
        ::LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace zedo::platform

#endif
