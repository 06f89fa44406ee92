/*
 * Checks the design tokens: colours, motion durations, curves, component settings and the fixed
 * exam-room palette. Most checks compare known entries or require two names to agree. One test
 * walks the whole colour table and holds each value to the format that the drawing code can use,
 * so a new token is covered without a new test.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "base/errors.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

TEST(UiTokens, ColourTableHasBaseAndAliasTokens)
{
    EXPECT_EQ(color("panel"), "#FFFFFF");
    EXPECT_EQ(color("sidebar_panel"), "#FFFFFF");
    EXPECT_EQ(color("line"), "#E4E7EC");
    EXPECT_EQ(color("cool_line"), "#D0D5DD");
    EXPECT_EQ(color("orange"), "#4F46E5");
    // Aliases are compared with the token they stand for, so a palette change does not need a
    // change here.
    EXPECT_EQ(color("orange_soft_active"), color("primary_soft_hover"));
    EXPECT_EQ(color("border_focus"), color("primary"));
    EXPECT_THROW(color("no_such_token"), base::KeyError);
}

// Every token is a colour the windows can draw: a solid one blends (its own value at progress 0, the target at
// 1), a translucent one is a well-formed rgba() with channels 0-255 and an alpha 0-1.
TEST(UiTokens, EveryTokenIsAUsableColour)
{
    for (const auto& [name, value] : COLORS()) {
        // A value without hexadecimal channels falls through to the rgba() check below.
        if (hex_colour_channels(value)) {
            // Blending writes upper-case digits, so this equality also requires solid tokens to be
            // stored in upper case.
            EXPECT_EQ(color_at_progress(value, "#FFFFFF", 0.0), value) << name;
            EXPECT_EQ(color_at_progress(value, "#FFFFFF", 1.0), "#FFFFFF") << name;
            continue;
        }
        // The starting values of -1 lie outside the accepted ranges, so an unread field cannot
        // pass as a valid one.
        int red = -1, green = -1, blue = -1;
        double alpha = -1;
        char end = 0;
        // Five conversions are expected: three channels, the alpha and the character after it,
        // which shows that the text goes on to a closing bracket.
        ASSERT_EQ(std::sscanf(value.c_str(), "rgba(%d, %d, %d, %lf%c", &red, &green, &blue, &alpha, &end), 5)
            << name << ": " << value;
        EXPECT_EQ(end, ')') << name;
        for (int channel : {red, green, blue}) {
            EXPECT_TRUE(channel >= 0 && channel <= 255) << name;
        }
        EXPECT_TRUE(alpha >= 0 && alpha <= 1) << name;
    }
}

TEST(UiTokens, MotionCurvesAndComponents)
{
    EXPECT_EQ(MOTION().at("page"), 240);
    // The order matters as well as the numbers: a page change has to last longer than a normal
    // transition.
    EXPECT_GT(MOTION().at("page"), MOTION().at("normal"));
    EXPECT_EQ(MOTION().at("loading_delay"), 300);
    EXPECT_DOUBLE_EQ(CURVES().at("enter").x1, 0.16);
    EXPECT_EQ(std::get<int>(COMPONENTS().at("toolbar_button").at("radius")), 8);
    EXPECT_EQ(std::get<std::string>(COMPONENTS().at("toolbar_button").at("hover_motion")), "fast");
    // The component table and interaction_scale each supply the pressed scale, and the two must
    // stay equal.
    EXPECT_DOUBLE_EQ(std::get<double>(COMPONENTS().at("toolbar_button").at("pressed_scale")),
                     interaction_scale("button", true, false));
    EXPECT_EQ(std::get<std::string>(COMPONENTS().at("operation_card").at("border")), "border_default");
}

TEST(ReferenceExamTokens, FixedExamRoomColours)
{
    // Both names must give the same red.
    EXPECT_EQ(REFERENCE_RANDOM_COLORS().at("submit_red"), REFERENCE_RANDOM_COLORS().at("marked"));
    EXPECT_EQ(REFERENCE_RANDOM_COLORS().at("detail_table_header"), "#4670AA");
    // The font name is a C string, so the text has to be compared and not the pointers.
    EXPECT_STREQ(REFERENCE_DETAIL_FONT, "SimSun");
}

} // namespace
} // namespace zedo::ui_kit
