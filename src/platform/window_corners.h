#pragma once

#include <cstdint>

// Square window corners (Windows 11 rounds them by default); elsewhere corners are left alone. Nothing here
// includes the toolkit: callers pass native window handles.
namespace zedo::platform {

/// Asks the window manager for square corners of a native window (its frame, when it has one); true only when it
/// accepted.
bool native_square_corners(std::uintptr_t native_window);

} // namespace zedo::platform
