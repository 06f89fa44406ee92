/*
 * Maps a pointer position in a window of some size back to the screenshot's coordinates, undoing
 * the shifts with which window_surfaces.cpp placed the parts. The controller and operation
 * mappings hand positions above row 46 to python_header_point and treat the rest by their own
 * layout; a position between the moved parts yields the default point (-1, -1).
 */
#include "mock_exam/python/window_layout.h"

#include <algorithm>

namespace zedo::mock_exam {

namespace {

constexpr double REFERENCE_WIDTH = 750;
constexpr double REFERENCE_HEIGHT = 450;
constexpr int BUTTONS_WIDTH = 111;  // the five title-bar buttons, 639 to 750
constexpr int TABS_RIGHT = 430;     // the tabs end here; the blank title strip follows
constexpr int TOOLBAR_BOTTOM = 95;
constexpr int FOOTER_HEIGHT = 45;

} // namespace

int centring_offset(int size, int reference)
{
    const int difference = size - reference;
    // Plain division would round toward zero: a difference of -3 gives -2 here instead of -1.
    return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
}

ReferencePoint python_header_point(double x, double y, int width, const std::string& dock_edge)
{
    if (!dock_edge.empty()) {
        if (x >= width - 56 && x < width - 28)
            return {695, y};
        if (x >= width - 28)
            return {dock_edge == "left" ? 739.0 : 716.0, y};
        if (x < std::min(TABS_RIGHT, width - 140))
            return {x, y};
        return {};
    }
    if (x >= width - BUTTONS_WIDTH)
        return {x - (width - REFERENCE_WIDTH), y};
    if (x < TABS_RIGHT)
        return {x, y};
    return {};
}

ReferencePoint controller_point(double x, double y, int width, int height, const std::string& dock_edge)
{
    if (y < PYTHON_HEADER_HEIGHT)
        return python_header_point(x, y, width, dock_edge);
    const double shifted_x = x - centring_offset(width, static_cast<int>(REFERENCE_WIDTH));
    const double shifted_y = y - centring_offset(height, static_cast<int>(REFERENCE_HEIGHT));
    // A window taller than 450 has a plain area between header and body; without this test it
    // would reach the header's controls.
    if (shifted_y < PYTHON_HEADER_HEIGHT)
        return {};
    return {shifted_x, shifted_y};
}

ReferencePoint operation_point(double x, double y, int width, int height, const std::string& dock_edge)
{
    if (y < PYTHON_HEADER_HEIGHT)
        return python_header_point(x, y, width, dock_edge);
    const double lift = height - REFERENCE_HEIGHT;
    // Tested before the toolbar, so the footer wins where a very low window makes the two bands
    // overlap. In a window 1000 wide, x 900 becomes 650.
    if (y >= height - FOOTER_HEIGHT) {
        if (x >= width - 200)
            return {x - (width - REFERENCE_WIDTH), y - lift};
        if (x < 230)
            return {x, y - lift};
        return {};
    }
    if (y < TOOLBAR_BOTTOM) {
        if (x >= width - 130)
            return {x - (width - REFERENCE_WIDTH), y};
        if (x < 405)
            return {x, y};
        return {};
    }
    return {};
}

bool python_drag_strip(double x, double y, int width, bool docked_or_maximized)
{
    return !docked_or_maximized && y >= 0 && y < PYTHON_HEADER_HEIGHT && x >= TABS_RIGHT && x < width - BUTTONS_WIDTH;
}

} // namespace zedo::mock_exam
