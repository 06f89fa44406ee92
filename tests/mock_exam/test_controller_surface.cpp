// The controller's pure rules: the clock text, the tabs and their entry pages, the boxes and clicks of both
// drawings, and the items and counts behind the choice section and its answer sheet.

#include <gtest/gtest.h>

#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "python_bank_fixture.h"

namespace zedo::mock_exam {
namespace {

// Time left is rounded up to whole seconds before it is formatted: 7199.5 becomes 7200, shown as
// 120:00. Minutes run past 59 with no hour field, and a passed deadline stays at 0:00.
TEST(ControllerSurface, ClockRoundsUpAndNeverWraps)
{
    const struct {
        double left;
        const char* text;
    } cases[] = {{7199.5, "120:00"}, {0.2, "0:01"}, {0, "0:00"}, {-30, "0:00"}, {61, "1:01"}, {6000, "100:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(clock_text(remaining_seconds(1000 + c.left, 1000)), c.text) << c.left;
}

TEST(ControllerSurface, TabsAndEntryPages)
{
    const ExamProfile profile = build_exam_profile(python_exam_config(Value()));
    // Each operation tab holds the index of its first question in the common operation list.
    // Starts of 0, 3 and 5 mean that the first tab has three questions and the second has two. The
    // choice tab has no index.
    const auto tabs = controller_tab_targets(profile);
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(tabs[0].operation_index, std::nullopt);
    EXPECT_EQ(tabs[1].operation_index, 0);
    EXPECT_EQ(tabs[2].operation_index, 3);
    EXPECT_EQ(tabs[3].operation_index, 5);

    // A null target stands for the choice section, so callers need no tab object for that page.
    EXPECT_EQ(controller_page_copy(nullptr).notices[1], "选择题部分只能进入一次，退出后不能再次进入。");
    const ControllerTabTarget sheet{"wps_sheet", "表格", 8};
    EXPECT_EQ(controller_page_copy(&sheet).intro, "点击下方【开始作答】按钮，启动WPS表格题考试程序，按照题目要求作答试题。");
    EXPECT_EQ(controller_page_copy(&sheet).notices[2], "WPS表格题部分不单独计时。");
    // The code "other" has no built-in name, so the tab's own title is used.
    const ControllerTabTarget own{"other", "自定题", 0};
    const ControllerTabTarget blank{"other", "", 0};
    EXPECT_EQ(controller_section_name(&own), "自定题");
    EXPECT_EQ(controller_section_name(&blank), "操作题");

    EXPECT_EQ(controller_tab_variant("15"), "ms_office");
    EXPECT_EQ(controller_tab_variant("14"), "wps");
    EXPECT_EQ(controller_reference_asset("15").filename(), "ms_desktop_control_start.png");
    EXPECT_EQ(controller_start_mode(Value(base::Map{{"_mock_exam_resume_attempt_id", "7"}})), "resume");
    EXPECT_EQ(controller_start_mode(Value(base::Map{{"_mock_exam_resume_attempt_id", ""}})), "drawing");
    // The labels start at x 639, the same left edge that control_box gives below for a point at x
    // 660.
    EXPECT_EQ(controller_window_labels().front(), (std::pair<std::string, int>{"⌖", 639}));
    EXPECT_EQ(office_tab_icon("web"), "@");
    EXPECT_EQ(office_tab_icon("ms_excel"), "E");
    EXPECT_EQ(office_tab_icon("other"), "▣");
}

TEST(ControllerSurface, ClicksAndBoxes)
{
    // A tab's position and its operation index differ by one, because the choice tab comes first
    // and has no index. The word tab, for example, is at position 3 with operation index 2.
    const std::vector<ControllerTabTarget> tabs = {{"choice", "选择题", std::nullopt}, {"basic_operation", "", 0},
                                                   {"web", "", 1},      {"wps_word", "", 2},
                                                   {"wps_sheet", "", 3}, {"wps_presentation", "", 4}};
    // In the expected clicks, the second value is the tab to select, -1 where none is meant, and
    // the third is the operation to open. The point (350, 190) lies on the start button. With
    // "ms_office" the button follows the active tab, so tab 3 opens operation 2, while with "wps"
    // it opens the choice section even when tab 4 is active.
    const struct {
        double x, y;
        bool office;
        const char* variant;
        int active;
        ControllerClick click;
    } cases[] = {
        {300, 20, true, "wps", 0, {"operation", -1, 2}},   // a WPS tab opens its section at once
        {40, 20, true, "wps", 0, {"choice"}},
        {300, 20, true, "ms_office", 0, {"select_tab", 3}}, // an MS Office tab is only selected
        {350, 190, true, "ms_office", 3, {"operation", -1, 2}},
        {350, 190, true, "ms_office", 0, {"choice"}},
        {350, 190, true, "wps", 4, {"choice"}},
        {650, 20, true, "wps", 0, {"pin"}},
        {740, 20, false, "wps", 0, {"dock_right"}},
        {200, 20, false, "wps", 0, {"operation", -1, 3}},
        {440, 20, false, "wps", 0, {}},
        {350, 190, false, "wps", 0, {"choice"}},
        {350, 300, false, "wps", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controller_click(c.x, c.y, c.office, tabs, c.variant, c.active), c.click) << c.x << "," << c.y;

    // The result is the whole box of the control under the point, not the point's own
    // surroundings, so a point anywhere in the box gives the same rectangle.
    EXPECT_EQ(control_box(660, 10, true), (DesignBox{639, 0, 750, 46}));
    EXPECT_EQ(control_box(90, 10, true), (DesignBox{83, 0, 184, 46}));
    EXPECT_EQ(control_box(400, 10, false), (DesignBox{310, 0, 425, 48}));
    // A point below the tabs belongs to no control and gives no box.
    EXPECT_EQ(control_box(10, 300, false), std::nullopt);
    EXPECT_TRUE(point_inside(314, 207, CONTROLLER_BUTTON_BOX));
}

TEST(ExamItems, ChoiceRecordsAndOperationPositions)
{
    Value catalog = testing::python_catalog();
    // This is a reference into the catalogue, so the edits below change what the builders read.
    auto& choices = testing::bank_items(catalog, "choice_questions");
    // The keys are given out of order and with gaps. The built options come out as key and text
    // pairs sorted by key: A, C, E.
    choices[0].as_map().set("options", Value(base::Map{{"E", "戊"}, {"A", "甲"}, {"C", "丙"}}));
    choices[1].as_map().set("options", Value(base::Map{{"A", "甲"}}));
    // The limit counts usable records: c1 is skipped without taking a place, so three items still
    // come back, with c2 second.
    const Value items = build_choice_questions(catalog, 3);
    ASSERT_EQ(items.items().size(), 3u);
    const auto& options = items.items()[0].get("options")->items();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[1].items()[0].as_text(), "C");
    EXPECT_EQ(options[2].items()[0].as_text(), "E");
    EXPECT_EQ(mock_exam::member_text(items.items()[1], "id"), "c2"); // the single-option record is skipped

    // Named ids keep the order they are given in. The unknown one is dropped, and the list is not
    // filled up to the limit of 40.
    const Value picked = build_choice_questions(catalog, 40, std::vector<std::string>{"c5", "nope", "c3"});
    ASSERT_EQ(picked.items().size(), 2u);
    EXPECT_EQ(mock_exam::member_text(picked.items()[0], "id"), "c5");

    // Operation numbers continue after the 40 choice questions. The name "missing" is dropped, yet
    // the numbering keeps a gap: the second item has 42 and the third has 44, so a number cannot
    // be worked out from the list position.
    const Value operations =
        build_operation_items(catalog, std::vector<std::string>{"b2", "b0", "missing", "s15_0", "s10_1", "z1"});
    ASSERT_EQ(operations.items().size(), 5u);
    EXPECT_EQ(operations.items()[1].get("number")->as_int64(), 42);
    EXPECT_EQ(operations.items()[2].get("number")->as_int64(), 44);
    EXPECT_EQ(mock_exam::member_text(operations.items()[4], "id"), "z1");
    // Without a list of names, all six operations are returned.
    EXPECT_EQ(build_operation_items(catalog).items().size(), 6u);
}

TEST(ExamItems, AnswerSheetCountsAndGroups)
{
    const Value items = build_choice_questions(testing::python_catalog(), 3);
    const Value answers(base::Map{{"c0", "A"}, {"c1", ""}});
    EXPECT_EQ(calculate_progress(items, answers), (ChoiceProgress{3, 1, 2}));
    // Progress covers the three choice items alone, while the sheet counts against the whole
    // paper: 46 - 1 = 45 unanswered. Marks are counted whether or not the item is answered, so c1
    // and c2 give 2.
    const AnswerSheetSummary summary = answer_sheet_summary(46, items, answers, {"c1", "c2"});
    EXPECT_EQ(summary, (AnswerSheetSummary{46, 1, 45, 2}));
    EXPECT_EQ(answer_sheet_summary_text(summary),
              "总题量：【46题】      已作答：【1题】      未作答：【45题】      标记：【2题】");

    // Both ends of a section's range are included, so 1 to 3 gives three numbers. A section that
    // starts at 0 or ends before it starts is left out, and one without a title is shown by its
    // code.
    const Value sections = Value::list(
        {Value(base::Map{{"code", "choice"}, {"title", "选择题"}, {"start_number", 1}, {"end_number", 3}}),
         Value(base::Map{{"code", "web"}, {"start_number", 4}, {"end_number", 4}}),
         Value(base::Map{{"code", "bad"}, {"start_number", 0}, {"end_number", 2}}),
         Value(base::Map{{"code", "back"}, {"start_number", 6}, {"end_number", 5}})});
    const auto groups = wps_answer_sheet_groups(sections);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (AnswerSheetGroup{"选择题", {1, 2, 3}}));
    EXPECT_EQ(groups[1], (AnswerSheetGroup{"web", {4}}));
}

} // namespace
} // namespace zedo::mock_exam
