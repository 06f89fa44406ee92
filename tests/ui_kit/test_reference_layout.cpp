/*
 * Checks the layout tables for practice, chapter, mock exam, home and dialog windows. An accessor
 * looks a contract up by kind and returns it as a map, and layout_int and layout_tuple then read
 * typed entries from it. The tests cover independence of the returned copies, contracts shared
 * between kinds, centring arithmetic and the errors for unknown kinds, missing keys and wrong
 * types.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "ui_kit/reference_layout.h"

namespace zedo::ui_kit {
namespace {

TEST(ReferenceLayout, CopiesAreIndependent)
{
    auto first = practice_layout("choice");
    // The change is made to a returned map, and a second lookup must still give 31, so a caller
    // can adjust its layout without affecting others.
    first["category_button_height"] = 48;
    EXPECT_EQ(layout_int(practice_layout("choice"), "category_button_height"), 31);

    auto home = subject_home_layout();
    // The vector inside the variant is changed in place here, which would show up in the next call
    // if the copy were shallow.
    std::get<std::vector<int>>(home["window"])[0] = 1;
    EXPECT_EQ(layout_tuple(subject_home_layout(), "window"), (std::vector<int>{1266, 742}));
}

TEST(ReferenceLayout, SharedContractsAreEqual)
{
    EXPECT_EQ(practice_layout("web"), practice_layout("operation"));
    EXPECT_EQ(mock_exam_layout("operation"), mock_exam_layout("wps_operation"));
    const auto office = practice_layout("office");
    // The office contract has five entries more than the operation one.
    EXPECT_EQ(office.size(), practice_layout("operation").size() + 5);
    EXPECT_EQ(layout_int(office, "score_table_minwidth"), 590);
    const auto chapter = chapter_layout("choice");
    EXPECT_EQ(layout_int(chapter, "window_width"), 1266);
    EXPECT_EQ(std::get<std::string>(chapter.at("ai_fill_badge_font_role")), "body_large");
    EXPECT_EQ(layout_int(chapter_layout("office"), "toolbar_button_height"), 29);
}

TEST(ReferenceLayout, MockExamRectanglesAreCentredOnTheDesignWidth)
{
    const struct {
        const char* kind;
        const char* rect;
    } cases[] = {{"answer_sheet", "normal_outer_rect"}, {"wps_operation", "controller_rect"}, {"score_result", "rect"}};
    for (const auto& entry : cases) {
        const auto contract = mock_exam_layout(entry.kind);
        const auto rect = layout_tuple(contract, entry.rect);
        // The rectangle is x, y, width, height, so x must be half of what the width leaves free: a
        // width of 1000 would need x = 460.
        EXPECT_EQ(rect[0], (1920 - rect[2]) / 2) << entry.kind;
        EXPECT_EQ(layout_tuple(contract, "design_size"), (std::vector<int>{1920, 1080}));
    }
    // The selection screens have no fixed design size, so the key is absent rather than zero.
    EXPECT_EQ(mock_exam_layout("selection").count("design_size"), 0u);
    EXPECT_EQ(mock_exam_layout("python_selection").count("design_size"), 0u);
}

TEST(ReferenceLayout, DialogsAndUnknownKinds)
{
    const auto login = dialog_layout("login");
    EXPECT_EQ(layout_int(login, "action_height"), 44);
    EXPECT_EQ(login.count("body_split"), 1u);
    EXPECT_EQ(layout_int(dialog_layout("question_picker"), "summary_height"), 34);
    // The accessors have the same signature, so one table of function pointers can check that each
    // names its own family in the message.
    const struct {
        LayoutContract (*accessor)(const std::string&);
        const char* message;
    } cases[] = {{practice_layout, "unknown practice layout: exam"},
                 {chapter_layout, "unknown chapter layout: exam"},
                 {mock_exam_layout, "unknown mock exam layout: exam"},
                 {dialog_layout, "unknown dialog layout: exam"}};
    for (const auto& entry : cases) {
        try {
            entry.accessor("exam");
            // Without this a call that returned normally would pass the test unnoticed.
            ADD_FAILURE() << entry.message;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), entry.message);
        }
    }
    // A missing key and an entry of the wrong type are told apart by the exception type.
    EXPECT_THROW(layout_int(login, "nope"), base::KeyError);
    EXPECT_THROW(layout_tuple(login, "window_width"), base::ValueError);
}

} // namespace
} // namespace zedo::ui_kit
