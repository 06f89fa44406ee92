#pragma once

#include <cstdint>

#include "mock_exam/exam_geometry.h"

// The Windows facilities of the exam windows: the desktop work area, square window corners and the app bar
// that keeps the status strip free at the top of the screen. Off Windows the work area is the caller's
// fallback, corners are left alone and no app bar exists. Nothing here includes the toolkit: callers pass
// native handles.
namespace zedo::mock_exam {

/// The system's work area on Windows; `fallback` when that fails and on other systems.
WorkArea native_work_area(const WorkArea& fallback);

/// Asks the window manager for square corners; true only when it accepted.
bool native_square_corners(std::uintptr_t native_window);

/// Registers the window as a top-edge app bar reserving `strip` under the callback message
/// "KarvoZEDOMockExamAppBar" and places it there topmost. Returns the registered handle, 0 where app bars do
/// not exist. Raises base::Error "SHAppBarMessage(ABM_NEW) failed" or "SHAppBarMessage(ABM_SETPOS) failed"
/// after undoing the registration.
std::uintptr_t register_top_app_bar(std::uintptr_t native_window, const ScreenRect& strip);

/// Removes a registration; 0 is ignored and failures are swallowed.
void unregister_top_app_bar(std::uintptr_t handle) noexcept;

} // namespace zedo::mock_exam
