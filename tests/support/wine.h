#pragma once

// Whether a Windows test program runs under Wine, for the few cases where Wine does not do what Windows does
// (such a case is skipped with its reason, never passed).
#ifdef _WIN32
#include <windows.h>
#endif

namespace zedo::testing {

inline bool running_under_wine()
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

/// Wine keeps the archive bit of every regular file set, so a cleared one shows only on Windows and Linux.
inline constexpr const char* WINE_ARCHIVE_BIT = "Wine reports every regular file as archived";

} // namespace zedo::testing
