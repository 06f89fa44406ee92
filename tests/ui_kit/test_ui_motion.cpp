/*
 * Checks the arithmetic behind animations: colour blending, easing curves, frame schedules,
 * pressed scales and the effect of reduced motion. Durations come from named tokens, and
 * animation_frames turns one into delays and eased values. Some functions take the reduced-motion
 * choice as an argument; others ask a process-wide probe or, without one, the platform. Tests that
 * change that shared state put it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "base/errors.h"
#include "platform/desktop.h"
#include "ui_kit/ui_motion.h"

namespace zedo::ui_kit {
namespace {

TEST(UiMotion, ColourBlendRoundsHalfToEvenAndClampsProgress)
{
    // Half of 255 is 127.5, which rounds to the even 128, or 80 in hexadecimal.
    EXPECT_EQ(color_at_progress("#000000", "#FFFFFF", 0.5), "#808080");
    EXPECT_EQ(color_at_progress("#000000", "#FFFFFF", 1.7), "#FFFFFF");
    EXPECT_EQ(color_at_progress("#000000", "#FFFFFF", -3.0), "#000000");
    // 0 + 5 × 0.5 = 2.5 rounds to the even 2; lower-case input is accepted and the output is upper case.
    EXPECT_EQ(color_at_progress("#000000", "#050505", 0.5), "#020202");
    EXPECT_EQ(color_at_progress("#abcdef", "#abcdef", 0.3), "#ABCDEF");
    // Just the six-digit hexadecimal form can be blended; a translucent rgba() value is rejected,
    // and so are digits outside the hexadecimal range.
    EXPECT_THROW(color_at_progress("rgba(79, 70, 229, 0.18)", "#FFFFFF", 0.5), base::ValueError);
    EXPECT_THROW(color_at_progress("#GG0000", "#FFFFFF", 0.5), base::ValueError);
}

TEST(UiMotion, BezierEasingOfTheThreeCurves)
{
    EXPECT_NEAR(cubic_bezier_progress(0.5, "standard"), 0.946, 0.001);
    EXPECT_NEAR(cubic_bezier_progress(0.5, "enter"), 0.972, 0.001);
    EXPECT_NEAR(cubic_bezier_progress(0.5, "exit"), 0.325, 0.001);
    // An unknown curve name falls back to the standard curve, unlike an unknown duration name,
    // which throws.
    EXPECT_EQ(cubic_bezier_progress(0.5, "no_such_curve"), cubic_bezier_progress(0.5, "standard"));
    // The ends are compared exactly, because an animation must start and stop on its precise
    // values and not on a solver's approximation.
    EXPECT_EQ(cubic_bezier_progress(0.0), 0.0);
    EXPECT_EQ(cubic_bezier_progress(1.0), 1.0);
    EXPECT_EQ(cubic_bezier_progress(2.0), 1.0);
    EXPECT_EQ(cubic_bezier_progress(-1.0), 0.0);
}

TEST(UiMotion, FrameTimesOfTheNamedDurations)
{
    const auto delays = [](int duration, int steps) {
        std::vector<int> result;
        for (const auto& frame : animation_frames(0.0, 1.0, duration, "standard", steps)) {
            result.push_back(frame.delay_ms);
        }
        return result;
    };
    EXPECT_EQ(delays(motion_duration("instant", false), 6), (std::vector<int>{15, 30, 45, 60, 75, 90}));
    // The delays are measured from the start, not from the previous frame: 140/6 = 23.3 gives 23
    // and 280/6 = 46.7 gives 47. Rounding errors do not add up, and the last frame lands on the
    // full duration.
    EXPECT_EQ(delays(motion_duration("fast", false), 6), (std::vector<int>{23, 47, 70, 93, 117, 140}));
    EXPECT_EQ(delays(motion_duration("normal", false), 6), (std::vector<int>{33, 67, 100, 133, 167, 200}));
    EXPECT_EQ(delays(motion_duration("page", false), 7), (std::vector<int>{34, 69, 103, 137, 171, 206, 240}));
}

TEST(UiMotion, LastFrameCarriesTheExactEndAndZeroStepsMeansOne)
{
    const auto frames = animation_frames(0.1, 0.7, 200, "enter", 6);
    // The exact comparison requires the end value itself, since start plus difference could be off
    // in the last binary digit.
    EXPECT_EQ(frames.back().value, 0.7);
    // The third of six frames is at progress 3/6 = 0.5, and the curve is applied before the value
    // is interpolated.
    EXPECT_NEAR(frames[2].value, 0.1 + 0.6 * cubic_bezier_progress(0.5, "enter"), 1e-12);
    const auto single = animation_frames(3.0, 5.0, 140, "standard", 0);
    // Zero steps still give one frame, so the end value is applied after the full delay.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].delay_ms, 140);
    EXPECT_EQ(single[0].value, 5.0);
}

TEST(UiMotion, ReducedMotionShortensPagesAndStopsSpatialFeedback)
{
    // Pages drop from 240 to 200 under reduced motion, while the short "fast" duration keeps its
    // 140.
    EXPECT_EQ(motion_duration("page", true), 200);
    EXPECT_EQ(motion_duration("fast", true), 140);
    EXPECT_EQ(duration_ms(Duration{55}, true), 55);
    // A pressed button keeps its full size when motion is reduced; the card below shrinks to 0.99
    // because motion is allowed.
    EXPECT_EQ(interaction_scale("button", true, true), 1.0);
    EXPECT_EQ(interaction_scale("card", true, false), 0.99);
    EXPECT_EQ(interaction_scale("button", false, false), 1.0);
    EXPECT_THROW(motion_duration("glacial", false), base::KeyError);
}

TEST(UiMotion, ProbeIsAskedOnEveryCallAndAFailingProbeMeansAnimationsOn)
{
    bool reduced = true;
    // The probe captures the local flag by reference, so flipping it later shows whether the
    // answer was cached.
    set_reduced_motion_probe([&reduced] { return reduced; });
    EXPECT_TRUE(animations_disabled());
    EXPECT_EQ(motion_duration("page"), 200);
    reduced = false;
    EXPECT_EQ(motion_duration("page"), 240);
    set_reduced_motion_probe([]() -> bool { throw std::runtime_error("no preference"); });
    EXPECT_FALSE(animations_disabled());
    EXPECT_TRUE(spatial_motion_enabled());
    // The probe is shared by the process, and leaving the throwing one in place would affect later
    // tests.
    set_reduced_motion_probe({});
}

TEST(UiMotion, WithoutAProbeThePlatformPreferenceIsReadOnEveryCall)
{
    set_reduced_motion_probe({});
#ifdef _WIN32
    // Windows answers from the system's client-area animation setting, which a test must not change.
    const bool reduced = platform::reduced_motion_preferred();
    EXPECT_EQ(animations_disabled(), reduced);
    EXPECT_EQ(motion_duration("page"), reduced ? 200 : 240);
#else
    ::setenv("KARVO_REDUCED_MOTION", "1", 1);
    // The variable is set after the probe was cleared, and removing it below must change the
    // answer again, so the value cannot have been cached.
    EXPECT_TRUE(animations_disabled());
    EXPECT_EQ(motion_duration("page"), 200);
    ::unsetenv("KARVO_REDUCED_MOTION");
    EXPECT_FALSE(animations_disabled());
    EXPECT_EQ(motion_duration("page"), 240);
#endif
}

} // namespace
} // namespace zedo::ui_kit
