// windows.h must come before shellapi.h, which relies on its types.
#include <windows.h>

#include <shellapi.h>

#include "base/errors.h"
#include "pages/ui/operation_app_bar.h"

namespace zedo::pages {

WorkArea desktop_work_area(const WorkArea& fallback)
{
    RECT area{};
    // The system reports the primary monitor's area left free by the taskbar and by registered app
    // bars.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return {area.left, area.top, area.right, area.bottom};
    }
    return fallback;
}

int physical_screen_width(int fallback)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    return width > 0 ? width : fallback;
}

std::uintptr_t register_app_bar(std::uintptr_t native_window, const std::string& mode, const WindowRect& strip)
{
    const HWND handle = reinterpret_cast<HWND>(native_window);
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    data.hWnd = handle;
    data.uCallbackMessage = 0;
    // Any mode other than "right" docks at the left edge.
    data.uEdge = mode == "right" ? ABE_RIGHT : ABE_LEFT;
    // RECT holds edges, not sizes: x 100 with width 400 gives a right edge of 500.
    const RECT wanted{strip.x, strip.y, strip.x + strip.width, strip.y + strip.height};
    data.rc = wanted;
    // The shell also answers 0 for a window that is already an app bar, so unregister it before
    // registering it again.
    if (SHAppBarMessage(ABM_NEW, &data) == 0) {
        throw base::Error("SHAppBarMessage(ABM_NEW) failed");
    }
    SHAppBarMessage(ABM_QUERYPOS, &data);
    // The strip keeps the work area's height and the edge's position whatever the query proposed.
    data.rc = wanted;
    if (SHAppBarMessage(ABM_SETPOS, &data) == 0) {
        // The window is registered by now, and the caller gets no handle when this throws, so the
        // registration is taken back here.
        APPBARDATA remove{};
        remove.cbSize = sizeof(APPBARDATA);
        remove.hWnd = handle;
        SHAppBarMessage(ABM_REMOVE, &remove);
        throw base::Error("SHAppBarMessage(ABM_SETPOS) failed");
    }
    // ABM_SETPOS only reserves the space; the window itself still has to be moved into it.
    SetWindowPos(handle, HWND_TOPMOST, strip.x, strip.y, strip.width, strip.height, SWP_SHOWWINDOW);
    return reinterpret_cast<std::uintptr_t>(handle);
}

void unregister_app_bar(std::uintptr_t handle)
{
    if (handle == 0)
        return;
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    data.hWnd = reinterpret_cast<HWND>(handle);
    SHAppBarMessage(ABM_REMOVE, &data);
}

} // namespace zedo::pages
