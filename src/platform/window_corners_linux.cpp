/*
 * Ignores the window handle and always reports false on this platform.
 */
#include "platform/window_corners.h"

namespace zedo::platform {

bool native_square_corners(std::uintptr_t)
{
    return false;
}

} // namespace zedo::platform
