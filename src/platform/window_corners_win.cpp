// windows.h must come before dwmapi.h, which relies on its types.
#include <windows.h>

#include <dwmapi.h>

#include "platform/window_corners.h"

namespace zedo::platform {

namespace {

constexpr DWORD kCornerPreference = 33; // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr int kDoNotRound = 1;          // DWMWCP_DONOTROUND

} // namespace

bool native_square_corners(std::uintptr_t native_window)
{
    HWND handle = reinterpret_cast<HWND>(native_window);
    if (HWND frame = GetParent(handle))
        handle = frame;
    const int preference = kDoNotRound;
    return DwmSetWindowAttribute(handle, kCornerPreference, &preference, sizeof(preference)) == S_OK;
}

} // namespace zedo::platform
