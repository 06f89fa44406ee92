#include "mock_exam/ui/exam_desktop.h"

namespace zedo::mock_exam {

WorkArea native_work_area(const WorkArea& fallback)
{
    return fallback;
}

bool native_square_corners(std::uintptr_t)
{
    return false;
}

std::uintptr_t register_top_app_bar(std::uintptr_t, const ScreenRect&)
{
    return 0;
}

void unregister_top_app_bar(std::uintptr_t) noexcept {}

} // namespace zedo::mock_exam
