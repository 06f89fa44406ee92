// windows.h must come before shellapi.h, which relies on its types.
#include <windows.h>

#include <shellapi.h>

#include "base/errors.h"
#include "platform/app_bar.h"
#include "platform/win_text.h"

namespace zedo::platform {

namespace {

RECT to_rect(const DesktopRect& rect)
{
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

DesktopRect from_rect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

/// The shell's proposal with the wanted thickness put back from the docked edge.
RECT keep_thickness(const RECT& proposed, const DesktopRect& wanted, AppBarEdge edge)
{
    RECT rect = proposed;
    if (edge == AppBarEdge::left) {
        // The left side stays where the shell put it: a wanted strip from 0 to 80 with a proposal
        // starting at 64 becomes 64 to 144.
        rect.right = rect.left + (wanted.right - wanted.left);
    } else if (edge == AppBarEdge::right) {
        // Mirrored for the right edge: wanted 1840 to 1920 with a proposal ending at 1856 becomes
        // 1776 to 1856.
        rect.left = rect.right - (wanted.right - wanted.left);
    } else {
        rect.bottom = rect.top + (wanted.bottom - wanted.top);
    }
    return rect;
}

} // namespace

DesktopRect system_work_area(const DesktopRect& fallback)
{
    RECT area{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return from_rect(area);
    return fallback;
}

int physical_screen_width(int fallback)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    // GetSystemMetrics reports failure as 0.
    return width > 0 ? width : fallback;
}

AppBarRegistration register_app_bar(const AppBarRequest& request)
{
    HWND handle = reinterpret_cast<HWND>(request.window);
    // A child widget's handle is replaced by its top-level window; when no root is found the given
    // handle stays.
    if (HWND root = GetAncestor(handle, GA_ROOT))
        handle = root;
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    data.hWnd = handle;
    data.uCallbackMessage =
        request.message_name.empty() ? 0 : RegisterWindowMessageW(widen(request.message_name).c_str());
    data.uEdge = static_cast<UINT>(request.edge);
    data.rc = to_rect(request.rect);
    if (SHAppBarMessage(ABM_NEW, &data) == 0)
        throw base::Error(request.register_error);
    const std::uintptr_t registered = reinterpret_cast<std::uintptr_t>(handle);
    // The window is registered from here on, so a refused position has to remove it again before
    // the error leaves.
    try {
        SHAppBarMessage(ABM_QUERYPOS, &data);
        // ABM_QUERYPOS has overwritten data.rc with the shell's proposal. Without follow_shell
        // that proposal is dropped and the requested strip restored.
        data.rc = request.follow_shell ? keep_thickness(data.rc, request.rect, request.edge) : to_rect(request.rect);
        if (SHAppBarMessage(ABM_SETPOS, &data) == 0)
            throw base::Error(request.reserve_error);
    } catch (...) {
        unregister_app_bar(registered);
        throw;
    }
    // Read after ABM_SETPOS, which may adjust the rectangle, so placement and the returned strip
    // use the final values.
    const DesktopRect reserved = from_rect(data.rc);
    if (request.place_window)
        SetWindowPos(handle, HWND_TOPMOST, reserved.left, reserved.top, reserved.right - reserved.left,
                     reserved.bottom - reserved.top, SWP_SHOWWINDOW);
    return {registered, reserved};
}

void unregister_app_bar(std::uintptr_t handle) noexcept
{
    // Zero marks a registration that reserved nothing.
    if (handle == 0)
        return;
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    data.hWnd = reinterpret_cast<HWND>(handle);
    SHAppBarMessage(ABM_REMOVE, &data);
}

} // namespace zedo::platform
