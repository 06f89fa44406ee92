#pragma once

#include <string>

#include "platform/app_bar.h"

// The geometry and timing rules of the operation page's window modes: the countdown's label and the strips
// that the docked windows take at the screen's edge.
namespace zedo::pages {

/// The exam duration the countdown starts from (75 minutes).
inline constexpr int EXAM_DURATION_SECONDS = 4500;

/// Seconds as "HH:MM:SS" (negative counts as 0).
std::string countdown_label(int seconds);

/// The desktop's work area: left, top, right, bottom.
using WorkArea = platform::DesktopRect;

/// A window rectangle.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

/// Where the Python page sits when docked ("left" or "right"): 460 wide, at least 520 high over the work area's
/// height, at the left edge or `screen_width` − 460, from the work area's top.
WindowRect reference_dock_strip(const std::string& mode, const WorkArea& area, int screen_width);

/// Where a floating question window sits when docked: max(420, 20 % of the work area's width) wide, at least 520
/// high over the work area's height, at the left edge or `screen_width` − width.
WindowRect floating_dock_strip(const std::string& mode, const WorkArea& area, int screen_width);

/// The desktop strip an app bar reserves for a window of `strip_width` docked at that edge: the full work-area
/// height at the left edge or the right edge of the screen.
WindowRect app_bar_reservation(const std::string& mode, const WorkArea& area, int screen_width, int strip_width);

} // namespace zedo::pages
