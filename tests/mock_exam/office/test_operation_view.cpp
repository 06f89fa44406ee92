// What the Office operation window shows, without a window: its checked items, the tab order, score texts,
// prompts and the colours of the reference theme.

#include <gtest/gtest.h>

#include "mock_exam/office/operation_view.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/reference_theme.h"
#include "session_fixture.h"

namespace zedo::mock_exam {
namespace {

// Gives the text of the refusal, or an empty string when the paper is accepted, so comparing with
// "" asserts acceptance.
std::string refusal(const Value& paper)
{
    try {
        validated_wps_operation_items(paper);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(OfficeOperationView, ItemsAreCheckedAndGetTheirDefaults)
{
    const Value items = validated_wps_operation_items(testing::demo_office_paper());
    ASSERT_EQ(items.items().size(), 5u);
    EXPECT_EQ(items.items()[0].get("section_code")->as_text(), "basic_operation");
    // Operation items leave out the choice question, so index 3 is question 24, wps_sheet. The
    // fixture gives it no status message, which makes this the filled-in default.
    EXPECT_EQ(items.items()[3].get("status_message")->as_text(), PENDING_MESSAGE);

    Value four = testing::demo_office_paper();
    // Drops question 25, leaving the choice question and four operation items.
    four.as_map()["questions"].items().pop_back();
    EXPECT_EQ(refusal(four), "一级WPS操作题结构不完整。");
    Value sections = testing::demo_office_paper();
    // The demo paper has no section list and passes; once a list is there it must be complete, and
    // one entry is not.
    sections.as_map().set("sections", Value::list({Value(base::Map{{"code", "choice"}})}));
    EXPECT_EQ(refusal(sections), "Office模拟考试试卷快照结构不完整。");
    const Value drawn = draw_wps_mock_exam(testing::office_config("15"), seeded_random(3), testing::loaders());
    EXPECT_EQ(refusal(drawn), "") << "a drawn subject-15 paper with pending sections opens";
}

TEST(OfficeOperationView, SectionOrderComesFromACompletePaperOnly)
{
    Value paper = Value::map();
    Value sections = Value::list();
    for (const char* code : {"choice", "basic_operation", "web", "ms_word", "ms_excel", "ms_powerpoint"})
        sections.append(Value(base::Map{{"code", code}, {"title", std::string(code) + "题"}}));
    paper.as_map().set("sections", sections);
    EXPECT_EQ(operation_section_order(paper)[3], std::make_pair(std::string("ms_word"), std::string("ms_word题")));
    // Blanking the title of ms_excel at index 4 discards the whole list: the untouched entry at
    // index 3 changes from ms_word to the default wps_word.
    paper.as_map()["sections"].items()[4].as_map().set("title", "");
    EXPECT_EQ(operation_section_order(paper)[3], std::make_pair(std::string("wps_word"), std::string("WPS文字")));
}

TEST(OfficeOperationView, ScoresAndPrompts)
{
    // Numbers are rounded to two decimals and lose trailing zeros (6.666 gives 6.67, 10.0 gives
    // 10), text passes through, and null counts as 0.
    const struct {
        Value score;
        const char* text;
    } cases[] = {{Value(25), "25"},     {Value(12.5), "12.5"},   {Value(6.666), "6.67"},
                 {Value(10.0), "10"},  {Value("满分"), "满分"}, {Value(), "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_score(c.score), c.text);

    Value item = testing::office_item("w", "web", 22, 10, Value::map(), "上网");
    item.as_map().set("title", "收发邮件");
    EXPECT_EQ(operation_prompt_text(item), "收发邮件");
    // Tasks take precedence over the title and may be plain text or maps with a title, mixed in
    // one list.
    item.as_map()["payload"].as_map().set(
        "tasks", Value::list({Value("打开网页"), Value(base::Map{{"title", "发送邮件"}})}));
    EXPECT_EQ(operation_prompt_text(item), "请根据题目要求，完成下列操作：\n\n1. 打开网页\n2. 发送邮件");
    item.as_map().set("status", "pending");
    // Pending wins over the tasks still in the payload, and an empty status message falls back to
    // the default one.
    item.as_map().set("status_message", "");
    EXPECT_EQ(operation_prompt_text(item), std::string("上网（10分）\n\n") + PENDING_MESSAGE);
}

TEST(OfficeOperationView, ReferenceThemeColoursTheTabs)
{
    const ReferenceRandomTheme& theme = reference_random_theme();
    const auto palette = operation_render_palette(&theme);
    EXPECT_EQ(palette.at("warning"), reference_color(&theme, "instruction_yellow"));
    const OperationTabIcon word = operation_tab_icon("ms_word", &theme, palette);
    EXPECT_EQ(word.fill, reference_color(&theme, "word_icon"));
    EXPECT_EQ(operation_tab_icon("ms_excel", &theme, palette).label, "E");
    // Both calls must also work without a theme.
    EXPECT_EQ(operation_tab_icon("choice", nullptr, operation_render_palette(nullptr)).label, "▤");
}

} // namespace
} // namespace zedo::mock_exam
