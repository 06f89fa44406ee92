#pragma once

#include <cstdint>
#include <string>

#include "pages/operation_page_modes.h"

// The desktop facilities of the docked modes: the work area, the primary screen's width, and the app bar that
// reserves a docked window's strip so that other windows do not cover it (Windows only; elsewhere the window
// is docked without reserving space). Nothing here includes the toolkit: callers pass native handles and the
// toolkit's own answers as fallbacks.
namespace zedo::pages {

/// The desktop's work area: the system's on Windows; `fallback` (the toolkit's screen) when that fails and on
/// other systems.
WorkArea desktop_work_area(const WorkArea& fallback);

/// The primary screen's width in physical pixels on Windows; `fallback` on error and on other systems.
int physical_screen_width(int fallback);

/// Registers the native window as an app bar at that edge reserving `strip` and moves it there at the top of
/// the window stack. Returns the handle registered (0 where app bars do not exist). Raises base::Error with the
/// call that failed ("SHAppBarMessage(ABM_NEW) failed", "SHAppBarMessage(ABM_SETPOS) failed").
std::uintptr_t register_app_bar(std::uintptr_t native_window, const std::string& mode, const WindowRect& strip);

/// Removes an app bar registered earlier; 0 is ignored and the answer is not looked at.
void unregister_app_bar(std::uintptr_t handle);

} // namespace zedo::pages
