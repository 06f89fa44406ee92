#pragma once

#include <cstdint>

// Square window corners of the exam windows (Windows 11); elsewhere corners are left alone. The work area and
// the status strip's app bar are platform services (platform/app_bar.h). Nothing here includes the toolkit:
// callers pass native handles.
namespace zedo::mock_exam {

/// Asks the window manager for square corners; true only when it accepted.
bool native_square_corners(std::uintptr_t native_window);

} // namespace zedo::mock_exam
