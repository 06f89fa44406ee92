// The Python controller's chrome on a real window and event loop: minimise and the restore when the window is
// mapped again, dragging by the blank title strip, the pin's tooltip, maximise and docking with the restore
// geometry they keep, a side bar the shell refuses, and one chrome per window.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/ui/chrome.h"
#include "support/timer_wait.h"

namespace zedo::mock_exam {
namespace {

class RefusingSideBar : public PythonSideAppBar {
public:
    WorkArea reserve(std::uintptr_t, const std::string&, const WorkArea&) override
    {
        throw base::Error("Could not reserve the Python exam sidebar");
    }
};

class PythonChromeTest : public ::testing::Test {
protected:
    QWidget window{nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
    base::Value config = base::Value::map();
    WorkArea area{0, 40, 1600, 900};
    int redraws = 0;
    std::vector<std::string> errors;
    std::unique_ptr<PythonControllerChrome> chrome;

    void SetUp() override
    {
        window.setGeometry(300, 200, 750, 450);
        window.show();
        chrome = make_chrome();
    }

    std::unique_ptr<PythonControllerChrome> make_chrome(std::unique_ptr<PythonSideAppBar> sidebar = {})
    {
        PythonChromeOptions options;
        options.sidebar = std::move(sidebar);
        options.show_error = [this](const std::string& text) { errors.push_back(text); };
        options.hint_delay_ms = 20;
        return std::make_unique<PythonControllerChrome>(
            &window, config, [this] { return area; }, [this] { ++redraws; }, std::move(options));
    }

    const base::Value& state() { return *config.get("_mock_exam_python_chrome_state"); }
};

TEST_F(PythonChromeTest, MinimiseGivesTheFrameBackAndMappingTheWindowRestoresIt)
{
    ASSERT_TRUE(chrome->handle_click(670, 20));
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(chrome->minimized());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    window.move(0, 0); // whatever happens while iconified
    window.showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(chrome->minimized());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(300, 200, 750, 450));
    EXPECT_GE(redraws, 1);
}

TEST_F(PythonChromeTest, OnlyTheBlankTitleStripOfAFloatingWindowDragsIt)
{
    EXPECT_FALSE(chrome->begin_drag({425, 20}, {725, 220}));
    ASSERT_TRUE(chrome->begin_drag({430, 20}, {730, 220}));
    chrome->drag({780, 260});
    EXPECT_EQ(window.geometry(), QRect(350, 240, 750, 450));
    chrome->end_drag();
    EXPECT_EQ(mock_exam::member_text(state(), "geometry"), "750x450+350+240");

    // Real pointer events on a tracked child drive the same drag.
    QWidget canvas(&window);
    canvas.setGeometry(0, 0, 750, 450);
    canvas.show();
    chrome->track_pointer(&canvas);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(500, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(520, 30), canvas.mapToGlobal(QPointF(520, 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(520, 30));
    EXPECT_EQ(window.pos(), QPoint(370, 260));

    chrome->handle_click(695, 20); // maximised: nothing drags
    EXPECT_FALSE(chrome->begin_drag({430, 20}, {430, 60}));
    chrome->handle_click(695, 20);
    chrome->handle_click(717, 20); // docked: nothing drags either
    EXPECT_FALSE(chrome->begin_drag({430, 20}, {430, 60}));
}

TEST_F(PythonChromeTest, ThePinTooltipShowsAfterTheWaitAndNeverWhileDocked)
{
    chrome->hover_pin(650, 20, {100, 100});
    EXPECT_EQ(chrome->pin_tooltip(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chrome->pin_tooltip() != nullptr; }, 20000));
    auto* tip = qobject_cast<QLabel*>(chrome->pin_tooltip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text().toStdString(), "取消窗口最前");
    EXPECT_EQ(tip->pos(), QPoint(106, 118));
    chrome->hover_pin(600, 20); // off the pin
    EXPECT_EQ(chrome->pin_tooltip(), nullptr);

    chrome->handle_click(650, 20); // pin off
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(chrome->pin_hint(), "保持窗口最前");
    chrome->hover_pin(650, 20, {100, 100});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chrome->pin_tooltip() != nullptr; }, 20000));
    EXPECT_EQ(qobject_cast<QLabel*>(chrome->pin_tooltip())->text().toStdString(), "保持窗口最前");

    chrome->handle_click(740, 20); // docking hides it, and docked none comes
    EXPECT_EQ(chrome->pin_tooltip(), nullptr);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)); // a side bar is always on top
    chrome->hover_pin(650, 20);
    // Four times the tip's delay: docked, no tip may come within it.
    zedo::testing::run_timers_due_within(4 * 20);
    EXPECT_EQ(chrome->pin_tooltip(), nullptr);
}

TEST_F(PythonChromeTest, DockingWhileMaximisedKeepsTheNormalGeometryToRestoreTo)
{
    chrome->handle_click(695, 20); // maximise to the work area
    EXPECT_TRUE(chrome->maximized());
    EXPECT_EQ(window.geometry(), QRect(0, 40, 1600, 860));
    chrome->handle_click(740, 20); // dock right from maximised
    EXPECT_EQ(chrome->dock_edge(), "right");
    EXPECT_FALSE(chrome->maximized());
    EXPECT_EQ(window.geometry(), QRect(1100, 40, 500, 860));
    chrome->handle_click(695, 20); // the restore glyph undocks to the normal window
    EXPECT_EQ(chrome->dock_edge(), "");
    EXPECT_EQ(window.geometry(), QRect(300, 200, 750, 450));

    area = {0, 0, 400, 700}; // a narrow work area: the side bar takes all of it
    chrome->handle_click(717, 20);
    EXPECT_EQ(window.geometry(), QRect(0, 0, 400, 700));
    EXPECT_EQ(mock_exam::member_text(state(), "dock_edge"), "left");
    EXPECT_EQ(mock_exam::member_text(state(), "restore_geometry"), "750x450+300+200");
}

TEST(PythonChromeRefused, ARefusedSideBarLeavesTheWindowWhereItWas)
{
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(300, 200, 750, 450);
    window.show();
    base::Value config = base::Value::map();
    std::vector<std::string> errors;
    PythonChromeOptions options;
    options.sidebar = std::make_unique<RefusingSideBar>();
    options.show_error = [&](const std::string& text) { errors.push_back(text); };
    PythonControllerChrome chrome(&window, config, [] { return WorkArea{0, 0, 1600, 900}; }, {}, std::move(options));
    EXPECT_TRUE(chrome.handle_click(717, 20));
    EXPECT_EQ(chrome.dock_edge(), "");
    EXPECT_EQ(window.geometry(), QRect(300, 200, 750, 450));
    EXPECT_EQ(errors, std::vector<std::string>{"Could not reserve the Python exam sidebar"});
    // Taking the docked state back from the shared map raises to the owner, which reports the opening failed.
    config.as_map()["_mock_exam_python_chrome_state"].as_map().set("dock_edge", "left");
    EXPECT_THROW(chrome.resume(false), base::Error);
}

TEST_F(PythonChromeTest, AWindowHasOneChromeThatGoesWithIt)
{
    EXPECT_THROW(PythonControllerChrome(&window, config, [this] { return area; }, {}), base::ValueError);
    const int before = redraws;
    chrome->handle_click(717, 20); // the window's own chrome still answers
    EXPECT_EQ(chrome->dock_edge(), "left");
    EXPECT_EQ(redraws, before + 1);
    chrome->suspend();
    chrome.reset();
    // Once the chrome is gone the window can be given a new one, which takes the state from the shared map.
    PythonControllerChrome next(&window, config, [this] { return area; }, {});
    next.resume(false);
    EXPECT_EQ(next.dock_edge(), "left");
}

TEST_F(PythonChromeTest, SuspendAndResumeCarryTheStateToTheNextWindow)
{
    chrome->handle_click(650, 20); // pin off
    chrome->handle_click(740, 20);
    chrome->suspend();
    QWidget next(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    next.setGeometry(10, 10, 750, 450);
    PythonControllerChrome follow(&next, config, [this] { return area; }, {});
    follow.resume(false);
    EXPECT_EQ(follow.dock_edge(), "right");
    EXPECT_TRUE(follow.topmost()); // the side bar put the pin back on
    EXPECT_EQ(next.geometry(), QRect(1100, 40, 500, 860));
}

} // namespace
} // namespace zedo::mock_exam
