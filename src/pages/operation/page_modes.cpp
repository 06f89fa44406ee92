/*
 * Plain arithmetic behind the countdown text and the docked windows' rectangles; no window is
 * touched here. A mode other than "right" docks left, at x 0.
 */
#include "pages/operation/page_modes.h"

#include <algorithm>
#include <cstdio>

namespace zedo::pages {

std::string countdown_label(int seconds)
{
    seconds = std::max(0, seconds);
    char text[16];
    // 4500 seconds read 01:15:00: 4500 / 3600 = 1, 4500 / 60 % 60 = 75 % 60 = 15, 4500 % 60 = 0.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

WindowRect reference_dock_strip(const std::string& mode, const WorkArea& area, int screen_width)
{
    constexpr int width = 460;
    const int height = std::max(520, area.bottom - area.top);
    return {mode == "right" ? screen_width - width : 0, area.top, width, height};
}

WindowRect floating_dock_strip(const std::string& mode, const WorkArea& area, int screen_width)
{
    const int work_width = std::max(1, area.right - area.left);
    // A work area 1920 wide gives 384, raised to 420; one 2560 wide gives 512.
    const int width = std::max(420, work_width / 5);
    const int height = std::max(520, area.bottom - area.top);
    return {mode == "right" ? screen_width - width : 0, area.top, width, height};
}

WindowRect app_bar_reservation(const std::string& mode, const WorkArea& area, int screen_width, int strip_width)
{
    const int x = mode == "right" ? screen_width - strip_width : 0;
    return {x, area.top, strip_width, std::max(1, area.bottom - area.top)};
}

} // namespace zedo::pages
