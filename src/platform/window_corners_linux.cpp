#include "platform/window_corners.h"

namespace zedo::mock_exam {

bool native_square_corners(std::uintptr_t)
{
    return false;
}

} // namespace zedo::mock_exam
