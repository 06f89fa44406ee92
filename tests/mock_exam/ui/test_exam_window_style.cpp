// The exam windows' shared style on this platform: the work area is the whole screen, square corners and the
// status strip's app bar are refused without side effects, and a canvas frame swap never leaves the canvas empty.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

TEST(ExamWindowStyle, NeutralOffWindows)
{
#ifdef _WIN32
    GTEST_SKIP() << "off-Windows behaviour: on Windows the corners are styled and the bar is reserved by the system";
#endif
    QWidget window;
    window.setGeometry(10, 10, 200, 40);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const WorkArea area = desktop_work_area(&window);
    EXPECT_EQ(area.right - area.left, screen.width());
    EXPECT_EQ(area.bottom - area.top, screen.height());
    EXPECT_FALSE(force_square_corners(&window));
    EXPECT_FALSE(force_square_corners(nullptr));

    TopAppBar bar;
    EXPECT_FALSE(bar.reserve(&window, 40));
    EXPECT_FALSE(bar.reserve(&window, 2)); // a second reserve (a new height) releases first
    EXPECT_EQ(bar.handle(), 0u);
    bar.release();
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 40)); // nothing was moved
}

TEST(ExamWindowStyle, FrameSwapKeepsTheCanvasCovered)
{
    ui_kit::Canvas canvas;
    ui_kit::ItemOptions red;
    red.fill = "#FF0000";
    ui_kit::ItemOptions green;
    green.fill = "#00FF00";
    canvas.create_rectangle(0, 0, 10, 10, red);
    canvas.create_oval(0, 0, 10, 10, red);
    const std::vector<int> old_frame = begin_canvas_frame(canvas);
    EXPECT_EQ(old_frame.size(), 2u);
    const int fresh = canvas.create_rectangle(0, 0, 10, 10, green);
    EXPECT_EQ(canvas.items().size(), 3u); // both frames while the new one is drawn
    commit_canvas_frame(canvas, old_frame);
    ASSERT_EQ(canvas.items().size(), 1u);
    EXPECT_EQ(canvas.items()[0].id, fresh);
}

} // namespace
} // namespace zedo::mock_exam
