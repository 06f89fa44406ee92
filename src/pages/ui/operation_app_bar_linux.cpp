/*
 * Gives the caller's own measurements back and reserves no screen strip, so registering and
 * unregistering a window change nothing.
 */
#include "pages/ui/operation_app_bar.h"

namespace zedo::pages {

WorkArea desktop_work_area(const WorkArea& fallback)
{
    return fallback;
}

int physical_screen_width(int fallback)
{
    return fallback;
}

std::uintptr_t register_app_bar(std::uintptr_t, const std::string&, const WindowRect&)
{
    return 0;
}

void unregister_app_bar(std::uintptr_t) {}

} // namespace zedo::pages
