#pragma once

#ifdef _WIN32
#include <windows.h>

namespace zedo::testing {

/// Whether this Windows program runs under Wine, which lacks a few things a real Windows does (the tests that
/// need them skip with the reason).
inline bool under_wine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace zedo::testing
#endif
