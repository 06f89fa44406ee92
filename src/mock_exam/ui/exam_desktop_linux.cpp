/*
 * Changes no window corners and answers false, since nothing was applied.
 */
#include "mock_exam/ui/exam_desktop.h"

namespace zedo::mock_exam {

bool native_square_corners(std::uintptr_t)
{
    return false;
}

} // namespace zedo::mock_exam
