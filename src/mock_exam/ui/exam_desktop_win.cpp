// windows.h must come before shellapi.h and dwmapi.h, which rely on its types.
#include <windows.h>

#include <dwmapi.h>
#include <shellapi.h>

#include "base/errors.h"
#include "mock_exam/ui/exam_desktop.h"

namespace zedo::mock_exam {

namespace {

constexpr DWORD kCornerPreference = 33; // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr int kDoNotRound = 1;          // DWMWCP_DONOTROUND

} // namespace

WorkArea native_work_area(const WorkArea& fallback)
{
    RECT area{};
    // The call fills in edges, not a size, which is the order the work area takes them in. The
    // fallback is used only when it fails.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return {area.left, area.top, area.right, area.bottom};
    return fallback;
}

bool native_square_corners(std::uintptr_t native_window)
{
    HWND handle = reinterpret_cast<HWND>(native_window);
    // A window with a parent passes the request on to that parent; otherwise it applies to the
    // window itself.
    if (HWND frame = GetParent(handle))
        handle = frame;
    const int preference = kDoNotRound;
    // A Windows version that does not know this attribute returns an error, which gives false.
    return DwmSetWindowAttribute(handle, kCornerPreference, &preference, sizeof(preference)) == S_OK;
}

std::uintptr_t register_top_app_bar(std::uintptr_t native_window, const ScreenRect& strip)
{
    const HWND handle = reinterpret_cast<HWND>(native_window);
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    data.hWnd = handle;
    data.uCallbackMessage = RegisterWindowMessageW(L"KarvoZEDOMockExamAppBar");
    data.uEdge = ABE_TOP;
    // The rectangle needs edges, so the size is added to the position: a strip at 0, 0 of 1920×60
    // ends at right 1920, bottom 60.
    const RECT wanted{strip.x, strip.y, strip.x + strip.width, strip.y + strip.height};
    data.rc = wanted;
    if (SHAppBarMessage(ABM_NEW, &data) == 0)
        throw base::Error("SHAppBarMessage(ABM_NEW) failed");
    SHAppBarMessage(ABM_QUERYPOS, &data);
    data.rc = wanted; // the strip keeps its place whatever the query proposed
    if (SHAppBarMessage(ABM_SETPOS, &data) == 0) {
        // The bar is already registered at this point, so it is removed before the error leaves;
        // the caller gets no handle to remove it with.
        unregister_top_app_bar(native_window);
        throw base::Error("SHAppBarMessage(ABM_SETPOS) failed");
    }
    SetWindowPos(handle, HWND_TOPMOST, strip.x, strip.y, strip.width, strip.height, SWP_SHOWWINDOW);
    // The handle is the window's own; the caller keeps it to end the registration.
    return native_window;
}

void unregister_top_app_bar(std::uintptr_t handle) noexcept
{
    if (handle == 0)
        return;
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    // Removal finds the bar by its window, so no edge or rectangle is filled in.
    data.hWnd = reinterpret_cast<HWND>(handle);
    SHAppBarMessage(ABM_REMOVE, &data);
}

} // namespace zedo::mock_exam
