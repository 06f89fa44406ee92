#pragma once

#include <cstdint>
#include <string>

// The desktop services behind docked and strip windows: the system's work area, the primary screen's width and
// the shell's app bars, which reserve a strip of the desktop at one edge so that other windows (maximised ones
// too) leave it free. Windows has all of them; elsewhere the work area and the width are the caller's fallbacks
// and no app bar exists: a registration reserves nothing and gives back the rectangle asked for. Nothing here
// includes a toolkit: callers pass native window handles.
namespace zedo::platform {

/// A rectangle of the desktop in screen pixels: left and top inside, right and bottom outside.
struct DesktopRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const DesktopRect&) const = default;
};

/// The system's work area (the desktop less the reserved strips); `fallback` when that fails and off Windows.
DesktopRect system_work_area(const DesktopRect& fallback);

/// The primary screen's width in physical pixels on Windows; `fallback` on error and on other systems.
int physical_screen_width(int fallback);

/// The desktop edge an app bar is docked at (the shell's own numbering).
enum class AppBarEdge { left = 0, top = 1, right = 2 };

/// What a window asks the shell to reserve.
struct AppBarRequest {
    std::uintptr_t window = 0;  ///< the native handle; its top-level window is the one registered
    AppBarEdge edge = AppBarEdge::top;
    DesktopRect rect;           ///< the strip wanted
    std::string message_name;   ///< the registered name of the shell's notification message; empty: none
    /// false: the strip keeps exactly `rect` whatever the shell proposes. true: the shell may move the strip,
    /// and its thickness is then set back to the wanted one from the docked edge (left and right edges).
    bool follow_shell = false;
    /// Also moves the window onto the strip at the top of the window stack once the strip is reserved.
    bool place_window = false;
    std::string register_error = "SHAppBarMessage(ABM_NEW) failed";  ///< the message when the shell refuses
    std::string reserve_error = "SHAppBarMessage(ABM_SETPOS) failed"; ///< ... or refuses the position
};

/// A registration: the handle to remove later (0 where app bars do not exist) and the strip reserved.
struct AppBarRegistration {
    std::uintptr_t handle = 0;
    DesktopRect rect;
};

/// Registers the window as an app bar and reserves its strip. Raises base::Error with `register_error` when
/// the shell refuses the window and with `reserve_error` (after undoing the registration) when it refuses the
/// position. Off Windows: handle 0 and the requested rectangle, nothing reserved.
AppBarRegistration register_app_bar(const AppBarRequest& request);

/// Removes a registration; 0 is ignored and failures are swallowed.
void unregister_app_bar(std::uintptr_t handle) noexcept;

} // namespace zedo::platform
