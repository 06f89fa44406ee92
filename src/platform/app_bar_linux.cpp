#include "platform/app_bar.h"

namespace zedo::platform {

DesktopRect system_work_area(const DesktopRect& fallback)
{
    return fallback;
}

int physical_screen_width(int fallback)
{
    return fallback;
}

AppBarRegistration register_app_bar(const AppBarRequest& request)
{
    // No shell keeps strips free here: the window only goes to the strip it asked for.
    return {0, request.rect};
}

void unregister_app_bar(std::uintptr_t) noexcept {}

} // namespace zedo::platform
