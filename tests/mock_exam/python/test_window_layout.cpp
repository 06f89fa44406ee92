// Where a pointer on the re-composed Python controller lands in the 750x450 reference screenshot, for the control
// page and the operation section at other sizes and docked; which presses may drag the window; and the side bar's
// strip off Windows, where nothing is registered and the window only moves.

#include <gtest/gtest.h>

#include "mock_exam/python/sidebar.h"
#include "mock_exam/python/window_layout.h"

namespace zedo::mock_exam {
namespace {

const ReferencePoint NONE{};

struct PointCase {
    const char* what;
    bool operation; ///< operation_point, else controller_point
    double x, y;
    int width, height;
    const char* dock;
    ReferencePoint expected;
};

TEST(PythonWindowLayout, PointsMapBackToTheReferenceControls)
{
    const PointCase cases[] = {
        {"reference size keeps the point", false, 700, 20, 750, 450, "", {700, 20}},
        {"wide window: the buttons follow the right edge", false, 1150, 20, 1200, 800, "", {700, 20}},
        {"wide window: the tabs stay left", false, 100, 20, 1200, 800, "", {100, 20}},
        {"wide window: the blank title strip is no control", false, 600, 20, 1200, 800, "", NONE},
        {"the body is centred", false, 225 + 375, 175 + 186, 1200, 800, "", {375, 186}},
        {"a body point that falls into the header band is none", false, 300, 180, 1200, 800, "", NONE},
        {"odd offsets round down", false, 100, 100, 749, 449, "", {101, 101}},
        {"docked: the restore glyph is the maximise button", false, 460, 20, 500, 1000, "left", {695, 20}},
        {"docked left: the arrow docks right", false, 490, 20, 500, 1000, "left", {739, 20}},
        {"docked right: the arrow docks left", false, 490, 20, 500, 1000, "right", {716, 20}},
        {"docked: the tabs keep their place", false, 100, 20, 500, 1000, "left", {100, 20}},
        {"docked: between the tabs and the glyph is none", false, 400, 20, 500, 1000, "left", NONE},
        {"operation: the footer's buttons follow the bottom right", true, 1150, 780, 1200, 800, "", {700, 430}},
        {"operation: the footer's numbers stay left", true, 40, 780, 1200, 800, "", {40, 430}},
        {"operation: the middle of the footer is none", true, 600, 780, 1200, 800, "", NONE},
        {"operation: the toolbar's right part follows the edge", true, 1100, 60, 1200, 800, "", {650, 60}},
        {"operation: the toolbar's left part stays", true, 150, 60, 1200, 800, "", {150, 60}},
        {"operation: the question body is none", true, 300, 300, 1200, 800, "", NONE},
        {"operation docked: the footer's next button", true, 450, 980, 500, 1000, "right", {700, 430}},
    };
    for (const PointCase& c : cases) {
        const ReferencePoint got = c.operation ? operation_point(c.x, c.y, c.width, c.height, c.dock)
                                               : controller_point(c.x, c.y, c.width, c.height, c.dock);
        EXPECT_EQ(got, c.expected) << c.what << ": (" << got.x << ", " << got.y << ")";
    }
}

TEST(PythonWindowLayout, OnlyTheBlankTitleStripOfAFloatingWindowDrags)
{
    EXPECT_FALSE(python_drag_strip(425, 20, 750, false)); // still on the tabs
    EXPECT_TRUE(python_drag_strip(430, 20, 750, false));
    EXPECT_TRUE(python_drag_strip(638, 45, 750, false));
    EXPECT_FALSE(python_drag_strip(639, 20, 750, false)); // the pin
    EXPECT_FALSE(python_drag_strip(500, 46, 750, false)); // below the title bar
    EXPECT_FALSE(python_drag_strip(500, 20, 750, true));  // docked or maximised
}

TEST(PythonSideAppBar, ReservesNothingOffWindowsAndGivesTheSideStrip)
{
    PythonSideAppBar sidebar;
    EXPECT_EQ(sidebar.reserve(1, "left", {0, 40, 400, 1000}).right, 400); // a narrow work area: the whole width
    const WorkArea right = sidebar.reserve(1, "right", {100, 40, 1920, 1040});
    EXPECT_EQ(right.left, 1420);
    EXPECT_EQ(right.right, 1920);
    EXPECT_EQ(right.top, 40);
    EXPECT_EQ(right.bottom, 1040);
#ifndef _WIN32
    EXPECT_EQ(sidebar.handle(), 0u); // off Windows nothing is registered with the system
#endif
    sidebar.release();
    EXPECT_EQ(sidebar.handle(), 0u);
}

} // namespace
} // namespace zedo::mock_exam
