/*
 * Exercises timed colour, value and window-opacity animations and a delayed loading indicator. The
 * checks read the values passed to callbacks, the intervals of the returned timers and the state
 * of the widgets. Frames arrive through the event loop, so a test either waits for a condition or
 * runs the timers due within a set time. The reduced-motion probe is shared state, so a test that
 * sets it has to clear it again.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "support/timer_wait.h"
#include "ui_kit/ui/motion_animations.h"

namespace zedo::ui_kit {
namespace {

using testing::run_timers_due_within;

TEST(MotionAnimations, ColourAnimationRunsItsFramesEvenUnderReducedMotion)
{
    QWidget scheduler;
    std::vector<std::string> colours;
    bool completed = false;
    const auto handles = animate_color(
        &scheduler, "#FFFFFF", "#4F46E5", Duration{std::string("fast")},
        [&](const std::string& colour) { colours.push_back(colour); }, "standard", 6, true, [&] { completed = true; });
    ASSERT_EQ(handles.size(), 6u);
    // Intervals count from the start of the animation, not from the previous frame: 140 ms over 6
    // steps puts the first frame at 140 / 6 = 23 ms and the last at 140.
    EXPECT_EQ(handles.front()->interval(), 23);
    EXPECT_EQ(handles.back()->interval(), 140);
    ASSERT_EQ(colours.size(), 1u); // the start colour is set at once
    EXPECT_EQ(colours.front(), "#FFFFFF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed; }, 20000));
    EXPECT_EQ(colours.size(), 7u);
    EXPECT_EQ(colours.back(), "#4F46E5");
}

TEST(MotionAnimations, SpatialAnimationJumpsToTheEndUnderReducedMotion)
{
    QWidget scheduler;
    std::vector<double> scales;
    bool completed = false;
    const auto handles = animate_value(
        &scheduler, 0.98, 1.0, Duration{std::string("instant")}, [&](double value) { scales.push_back(value); },
        "standard", 6, true, true, [&] { completed = true; });
    // The jump is synchronous: no timer is returned, completion has already run, and the callback
    // got the end value without the start value 0.98.
    EXPECT_TRUE(handles.empty());
    EXPECT_TRUE(completed);
    EXPECT_EQ(scales, (std::vector<double>{1.0}));
}

TEST(MotionAnimations, CancelledOrOrphanedFramesHaveNoEffect)
{
    std::vector<double> values;
    {
        QWidget scheduler;
        auto handles = animate_value(&scheduler, 0, 1, Duration{60}, [&](double v) { values.push_back(v); });
        cancel_animation(handles);
        EXPECT_TRUE(handles.empty());
    }
    auto* owner = new QWidget;
    animate_value(owner, 0, 1, Duration{60}, [&](double v) { values.push_back(v); });
    // The owner goes before its frames are due; running 120 ms, twice the animation's length,
    // would expose a frame that still fires.
    delete owner;
    run_timers_due_within(120);
    EXPECT_EQ(values, (std::vector<double>{0.0, 0.0})); // only the two synchronous start values
}

TEST(MotionAnimations, WindowFadeIsShortenedUnderReducedMotion)
{
    set_reduced_motion_probe([] { return true; });
    QWidget window;
    window.show();
    bool completed = false;
    const auto handles = animate_window_opacity(&window, 0.0, 1.0, "page", "enter", [&] { completed = true; });
    ASSERT_EQ(handles.size(), 7u);
    EXPECT_EQ(handles.back()->interval(), 200);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed; }, 20000));
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    // Clearing the probe brings back the full 240 ms over 7 steps, so the first frame comes at 240
    // / 7 = 34 ms.
    set_reduced_motion_probe({});
    const auto normal = animate_window_opacity(&window, 0.0, 1.0);
    EXPECT_EQ(normal.back()->interval(), 240);
    EXPECT_EQ(normal.front()->interval(), 34);
}

TEST(MotionAnimations, FadeOutDestroysTheWindowUnlessACallbackReplacesIt)
{
    // The fade deletes this window itself, so it lives on the heap and QPointer turns null once it
    // is gone.
    QPointer<QWidget> window = new QWidget;
    window->show();
    fade_out_and_destroy(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20000));

    QWidget kept;
    kept.show();
    bool called = false;
    // With a callback the window survives at opacity 0, which a stack object needs.
    fade_out_and_destroy(&kept, [&] { called = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 20000));
    EXPECT_DOUBLE_EQ(kept.windowOpacity(), 0.0);
}

TEST(DelayedLoading, ShortWorkNeverShowsTheIndicator)
{
    QWidget scheduler;
    std::vector<std::string> calls;
    DelayedLoadingController loading(
        &scheduler, [&](int ms) { calls.push_back("show " + std::to_string(ms)); },
        [&](int ms) { calls.push_back("hide " + std::to_string(ms)); });
    loading.start();
    loading.finish(); // the work ended before the 300 ms delay
    run_timers_due_within(450);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(loading.visible());

    loading.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loading.visible(); }, 20000));
    loading.start(); // a restart hides the visible indicator before waiting again
    EXPECT_EQ(calls, (std::vector<std::string>{"show 200", "hide 200"}));
    loading.finish();
    // The restart already hid the indicator, so finishing during the new wait adds no second hide.
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
} // namespace zedo::ui_kit
