/*
 * Checks how font families are chosen, how named roles become concrete fonts, and how a user's
 * question typography is cleaned and applied. Installed families are passed in as lists, so most
 * results do not depend on the machine. The chosen families and the active question settings are
 * shared by the process, and roles and question helpers read them on later calls. A fixture
 * therefore restores both after each test.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {
namespace {

class UiTypography : public ::testing::Test {
protected:
    // Runs even when an assertion has ended the test early, so changed families or settings do not
    // leak into the next one.
    void TearDown() override
    {
        reset_typography_configuration();
        apply_question_typography_settings(QUESTION_TYPOGRAPHY_DEFAULTS());
    }
};

TEST_F(UiTypography, FamilyResolutionFollowsTheStackWithoutCase)
{
    const std::vector<std::string> windows{"arial", "Segoe UI"};
    // The order of the platform's stack decides, not the order of the installed list: "arial"
    // comes first here but Segoe UI ranks higher.
    EXPECT_EQ(resolve_font_family("Windows", windows, false), "Segoe UI");
    EXPECT_EQ(resolve_font_family("Windows", windows, true), "Courier New");
    // The match ignores case, and the name is returned in its installed spelling.
    EXPECT_EQ(resolve_font_family("Windows", std::vector<std::string>{"microsoft yahei ui"}, false),
              "microsoft yahei ui");
    // An empty list means that nothing matched and gives the fallback family. The missing list on
    // the next line means that the fonts are unknown, so a preferred family is taken without a
    // check.
    EXPECT_EQ(resolve_font_family("Windows", std::vector<std::string>{}, false), "Arial");
    EXPECT_EQ(resolve_font_family("Darwin", std::nullopt, true), "SF Mono");
    EXPECT_EQ(resolve_font_family("Linux", std::vector<std::string>{"Noto Sans CJK SC", "sans-serif"}, false),
              "sans-serif");
}

TEST_F(UiTypography, RoleFontsUseTheConfiguredFamilies)
{
    // Before any configuration the first family of the running platform's stack is used.
    EXPECT_EQ(font_for("body").family, font_stack(running_platform_key(), false).front());
    configure_typography_with(std::vector<std::string>{"Consolas", "Segoe UI"});
    // Sizes are negative because they are in pixels; the code role takes the monospaced family and
    // the page title the other one.
    EXPECT_EQ(font_for("code"), (FontSpec{"Consolas", -15, "normal"}));
    EXPECT_EQ(font_for("page_title"), (FontSpec{"Segoe UI", -26, "bold"}));
    EXPECT_EQ(font_for("answer_selected").weight, "normal");
    EXPECT_EQ(TYPOGRAPHY().size(), 35u);
    EXPECT_THROW(font_for("no_such_role"), base::KeyError);
}

TEST_F(UiTypography, ScaledFontsRoundHalfToEvenWithAMinimum)
{
    EXPECT_EQ(scaled_font("body", 1.25).size, -18);
    // Scaling down stops at 8 pixels, so small text stays legible.
    EXPECT_EQ(scaled_font("tiny", 0.5).size, -8);
    EXPECT_EQ(scaled_font("answer", 1.5).size, -22); // 22.5 rounds to the even 22.
}

TEST_F(UiTypography, ExamCanvasSizesMapToTheNearestRole)
{
    configure_typography_with(std::vector<std::string>{"Consolas", "Arial"});
    EXPECT_EQ(exam_canvas_font(14), (FontSpec{"Arial", -18, "bold"}));
    EXPECT_EQ(exam_canvas_font(14, 1.0, "bold", true), (FontSpec{"Consolas", -15, "bold"}));
    EXPECT_EQ(exam_canvas_font(9, 0.5).size, -8);
    // Requested sizes snap to the roles' pixel sizes. 3 gives the smallest result, 11, while 26
    // and 90 both give 37.
    const struct {
        double requested;
        int pixels;
    } cases[] = {{19, 23}, {25, 31}, {26, 37}, {3, 11}, {90, 37}, {10.5, 14}, {11.5, 16}};
    for (const auto& entry : cases) {
        EXPECT_EQ(exam_canvas_font(entry.requested).size, -entry.pixels) << entry.requested;
    }
}

TEST_F(UiTypography, NormalisationOfStoredSettings)
{
    const auto normalised = [](std::string_view json) {
        return normalize_question_typography_settings(base::json::parse(json));
    };
    // The numeric text "40" is accepted and then limited to 36; the colour is trimmed and put in
    // upper case, and the missing spacing takes its default of 7.
    EXPECT_EQ(normalised(R"({"font_size_px": "40", "font_color": "  #a1b2c3 "})"),
              (QuestionTypographySettings{"", 36, 7, "#A1B2C3"}));
    // 9.9 is below the minimum and becomes 12. The wide space before the family name is trimmed
    // like an ordinary one, and a colour name is not accepted as a colour.
    EXPECT_EQ(normalised(R"({"font_size_px": 9.9, "paragraph_spacing_px": "wide", "font_color": "red",
                            "font_family": "\u3000KaiTi "})"),
              (QuestionTypographySettings{"KaiTi", 12, 7, ""}));
    EXPECT_EQ(normalised(R"({"font_size_px": " 20 ", "paragraph_spacing_px": -4, "font_color": 255})"),
              (QuestionTypographySettings{"", 20, 0, ""}));
    // A number too large for any integer type still ends at the upper limit, and 29.99 is cut to
    // 29, not rounded to 30.
    EXPECT_EQ(normalised(R"({"font_size_px": 123456789012345678901234567890, "paragraph_spacing_px": 29.99})"),
              (QuestionTypographySettings{"", 36, 29, ""}));
    // Text with an underscore, a null and a number used as a family name each fall back to the
    // default of their field.
    EXPECT_EQ(normalised(R"({"font_size_px": "2_0", "paragraph_spacing_px": null, "font_family": 5})"),
              QUESTION_TYPOGRAPHY_DEFAULTS());
    EXPECT_EQ(normalised(R"([1, 2, 3])"), QUESTION_TYPOGRAPHY_DEFAULTS());
    // A boolean is not taken as the number 1, which would have been raised to 12; the default of
    // 17 is used.
    EXPECT_EQ(normalised(R"({"font_size_px": true})").font_size_px, 17);
}

TEST_F(UiTypography, ActiveSettingsDriveQuestionFontsAndSpacing)
{
    apply_question_typography_settings({"SimSun", 20, 9, "#112233"});
    EXPECT_EQ(question_font_for(), (FontSpec{"SimSun", -20, "bold"}));
    EXPECT_EQ(question_text_spacing(), (TextSpacing{0, 8, 9}));
    EXPECT_EQ(question_text_color("#000000"), "#112233");

    auto copy = get_question_typography_settings();
    copy.font_size_px = 30;
    // The getter returns a copy, so editing it has no effect until it is applied.
    EXPECT_EQ(get_question_typography_settings().font_size_px, 20);

    apply_question_typography_settings({"", 30, 7, ""});
    // The larger font leaves no extra spacing between wrapped lines, and an empty colour lets the
    // caller's own colour through.
    EXPECT_EQ(question_text_spacing().spacing2, 0);
    EXPECT_EQ(question_text_color("#000000"), "#000000");
    // Applying also normalises, and the returned settings are the ones in force: 99 becomes 36 and
    // 30, and the unusable colour is emptied.
    EXPECT_EQ(apply_question_typography_settings({"", 99, 99, "nope"}), (QuestionTypographySettings{"", 36, 30, ""}));
}

} // namespace
} // namespace zedo::ui_kit
