#pragma once

#include <cstdint>
#include <string>

#include "pages/operation_page_modes.h"

class QWidget;

// The desktop facilities of the docked modes: the work area, the primary screen's width, and the app bar that
// reserves a docked window's strip so that other windows do not cover it (Windows only; elsewhere the window
// is docked without reserving space).
namespace zedo::pages {

/// The desktop's work area: the system's on Windows (the whole screen when that fails), the primary screen's
/// size from the toolkit elsewhere.
WorkArea desktop_work_area();

/// The primary screen's width in physical pixels on Windows, the toolkit's screen width elsewhere.
int physical_screen_width();

/// Registers the window as an app bar at that edge reserving `strip` and places it there at the top of the
/// window stack. Returns the native handle registered (0 where app bars do not exist). Raises base::Error with
/// the call that failed ("SHAppBarMessage(ABM_NEW) failed", "SHAppBarMessage(ABM_SETPOS) failed").
std::uintptr_t register_app_bar(QWidget* window, const std::string& mode, const WindowRect& strip);

/// Removes an app bar registered earlier; 0 and unknown handles are ignored, the answer is not looked at.
void unregister_app_bar(std::uintptr_t handle);

} // namespace zedo::pages
