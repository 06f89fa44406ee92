// The exam room's look and geometry: which windows get the fixed exam theme, the status strip and controller
// placement on several work areas, and the controller's hit test that painting and clicking share.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/reference_theme.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {
namespace {

using base::json::parse;

TEST(ReferenceTheme, PaperAndConfigurationDecideTheLook)
{
    struct Case {
        const char* config;
        bool themed;
    };
    const Case cases[] = {
        {R"({"_mock_exam_paper": {"strategy": "random"}})", true},
        {R"({"_mock_exam_paper": {"strategy": "custom"}, "_mock_exam_visual_profile": "reference_random"})", false},
        // a prebuilt custom paper outweighs the profile the home set
        {R"({"_mock_exam_prebuilt_paper": {"strategy": "custom"}, "_mock_exam_visual_profile": "reference_random"})",
         false},
        {R"({"_mock_exam_paper": "x", "_mock_exam_prebuilt_paper": {"strategy": "random"}})", true},
        // an empty map is a paper too
        {R"({"_mock_exam_paper": {}, "_mock_exam_visual_profile": "reference_random"})", false},
        {R"({"_mock_exam_visual_profile": "reference_random"})", true},
        {R"({"_mock_exam_visual_profile": "default"})", false},
        {R"([1, 2])", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exam_theme_for_config(parse(c.config)) != nullptr, c.themed) << c.config;

    EXPECT_EQ(visual_profile_for_paper(Value()), "default");
    EXPECT_EQ(visual_profile_for_paper(parse(R"({"strategy": "random"})")), "reference_random");
    EXPECT_EQ(visual_profile_for_paper(parse(R"({"strategy": "custom"})")), "default");
    EXPECT_EQ(reference_theme_for_paper(parse(R"({"strategy": "random"})")), &reference_random_theme());
}

TEST(ReferenceTheme, ColoursAndAssetsAreFixedAndChecked)
{
    const ReferenceRandomTheme* theme = &reference_random_theme();
    EXPECT_EQ(theme->assets.size(), 28u);
    EXPECT_EQ(reference_color(theme, "top_dark_blue"), "#164C7F");
    EXPECT_EQ(reference_color(theme, "tab_blue"), "#258EE7");
    EXPECT_EQ(reference_visual_color("login_background"), "#2A4563");
    // exam colours are not the product's tokens
    EXPECT_NE(reference_color(theme, "button_blue"), ui_kit::color("primary"));
    for (const char* key : {"profile", "assets", "no_such_colour"})
        EXPECT_THROW(reference_color(theme, key), base::KeyError) << key;
    EXPECT_THROW(reference_color(nullptr, "white"), base::ValueError);
    EXPECT_THROW(reference_visual_color("nope"), base::KeyError);

    const std::filesystem::path root = "/srv/content";
    EXPECT_EQ(reference_asset(theme, "finish_screen", root),
              std::filesystem::absolute(root / "assets" / "mock_exam" / "finish_screen.png")); // Windows: on the current drive
    EXPECT_TRUE(reference_asset(theme, "scoring_progress").is_absolute());
    EXPECT_THROW(reference_asset(theme, "ms_missing_files_dialog", root), base::ValueError);
    EXPECT_THROW(reference_asset(nullptr, "finish_screen", root), base::ValueError);
}

TEST(ExamGeometry, StripAndControllerOnWorkAreas)
{
    const auto layout = ui_kit::mock_exam_layout("wps_operation");
    struct Case {
        WorkArea area;
        bool has_bar;
        ScreenRect strip;
        ScreenRect controller;
    };
    const Case cases[] = {
        // taskbar at the bottom
        {{0, 0, 1920, 1040}, false, {0, 0, 1920, 40}, {585, 291, 750, 450}},
        // another program's strip at the top: the monitor top is still 0
        {{0, 40, 1920, 1040}, false, {0, 0, 1920, 40}, {585, 291, 750, 450}},
        // a second monitor below the first: the bottom edge decides
        {{0, 1120, 1920, 2160}, false, {0, 1080, 1920, 40}, {585, 1371, 750, 450}},
        // wider screen, strip not yet reserved: centred below 40 pixels
        {{0, 0, 2560, 1400}, false, {0, 0, 2560, 40}, {905, 495, 750, 450}},
        // wider screen read after the strip was reserved
        {{0, 40, 2560, 1400}, true, {0, 0, 2560, 40}, {905, 495, 750, 450}},
        // narrower than the controller: shrunk to the usable width at the usable left
        {{0, 0, 700, 600}, false, {0, 0, 700, 40}, {8, 95, 684, 450}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reference_top_bar_geometry(layout, c.area, c.has_bar), c.strip) << c.area.right;
        EXPECT_EQ(centered_controller_geometry(layout, c.area, c.has_bar), c.controller) << c.area.right;
    }
    EXPECT_EQ(clamp_rect_to_work_area(-50, -50, 0, 5000, {0, 0, 800, 600}, 40, -3), (ScreenRect{0, 40, 1, 560}));
    EXPECT_EQ(top_appbar_rect(0, 0), (ScreenRect{0, 0, 1, 1}));
    EXPECT_EQ(top_appbar_rect(1920, 40), (ScreenRect{0, 0, 1920, 40}));
    EXPECT_EQ(centered_dialog_geometry(0, 0, 644, 629, 7), (ScreenRect{638, 218, 644, 629}));
    EXPECT_EQ(centered_dialog_geometry(300, 200, 396, 248), (ScreenRect{0, 0, 396, 248}));
}

TEST(ControllerSurface, TablesAndPalette)
{
    EXPECT_EQ(controller_regions().at("footer"), (DesignRect{0, 405, 750, 45}));
    EXPECT_EQ(controller_tab_bounds(6, "ms_office")[5], (std::pair<int, int>{442, 529}));
    EXPECT_EQ(controller_tab_bounds()[5], (std::pair<int, int>{451, 639}));
    const auto four = controller_tab_bounds(4);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[1], (std::pair<int, int>{159, 319}));
    EXPECT_EQ(four[3].second, 639);
    EXPECT_EQ(controller_tab_bounds(0).size(), 6u);
    EXPECT_EQ(controller_tab_bounds(-3), (std::vector<std::pair<int, int>>{{0, 639}}));

    const auto themed = controller_render_palette(&reference_random_theme());
    const auto plain = controller_render_palette(nullptr);
    EXPECT_EQ(themed.size(), 10u);
    EXPECT_EQ(themed.at("tab_inactive"), "#1B88ED");
    EXPECT_EQ(themed.at("marked"), "#FB2520");
    EXPECT_EQ(plain.at("tab_inactive"), ui_kit::color("primary_hover"));
    EXPECT_EQ(plain.at("toolbar"), ui_kit::color("secondary_background"));
    EXPECT_EQ(toolbox_entries().front(), "Outlook Express");
}

TEST(ControllerSurface, HitTest)
{
    using Hit = std::optional<ControllerHit>;
    struct Case {
        double x, y;
        ControllerState state;
        Hit hit;
    };
    const ControllerState plain{};
    const ControllerState middle{6, "wps", 2, 5};
    const ControllerState first{6, "wps", 0, 5};
    const ControllerState last{6, "wps", 4, 5};
    const Case cases[] = {
        {650, 10, plain, ControllerHit{"pin"}}, // a window control, although tab 6 of "wps" ends at 639
        {749.9, 45.9, plain, ControllerHit{"dock_right"}},
        {600, 10, plain, ControllerHit{"tab", 5}},
        {600, 10, {6, "ms_office"}, std::nullopt}, // past the last "ms_office" tab
        {83, 0, plain, ControllerHit{"tab", 1}},
        {50, 60, plain, std::nullopt},  // no previous question
        {100, 60, plain, std::nullopt}, // no item count: no next question
        {50, 60, middle, ControllerHit{"previous"}},
        {100, 60, middle, ControllerHit{"next"}},
        {100, 60, last, std::nullopt},
        {190, 60, middle, std::nullopt}, // the gap between next and toolbox
        {200, 60, plain, ControllerHit{"toolbox"}},
        {700, 90.5, plain, ControllerHit{"original_materials"}},
        {300, 200, middle, std::nullopt}, // body
        {28 + 43 * 4 + 17, 420, middle, ControllerHit{"question", 4}},
        {28 + 43 * 5, 420, middle, std::nullopt}, // a sixth button does not exist
        {11, 450, middle, ControllerHit{"question", 0}},
        {600, 420, middle, ControllerHit{"previous"}},
        {600, 420, first, std::nullopt},
        {742, 420, middle, ControllerHit{"next"}},
        {742, 420, last, std::nullopt},
        {700, 451, middle, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller_hit_target(c.x, c.y, c.state), c.hit) << c.x << "," << c.y;
}

} // namespace
} // namespace zedo::mock_exam
