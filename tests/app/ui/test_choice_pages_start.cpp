/*
 * Drives a subject home as a user would: a fixture builds the home over an inline JSON bank, a
 * button action is sent, and the page it opens is looked up among the home's Qt descendants.
 * Registration comes before the first action. Each pass builds and deletes its own home, so a
 * lookup cannot meet a page from an earlier pass.
 */
#include "pages/choice/ui/page_fixture.h"

#include <gtest/gtest.h>

#include "app/choice_pages_start.h"

namespace zedo::app {
namespace {

// The home's choice buttons open the real page over the home's runtime, with the chapter of the route.
TEST(ChoicePagesStart, HomeButtonsOpenTheChoicePage)
{
    pages::testing::ChoicePageFixture fixture;
    register_choice_pages();
    const char* bank = R"({"chapters": [{"name": "公共基础", "knowledge_points": ["算法"]}], "choice_questions": [
        {"internal_id": 1, "knowledge_point": "算法", "chapter": "公共基础", "title": "题一", "correct_answers": "A",
         "options": {"A": "甲", "B": "乙"}}]})";
    // Only the row for "66" expects a chapter: its button 公共基础 must reach the page as both
    // chapter() and source_chapter(), while the other rows expect nullopt.
    const struct {
        const char* code;
        const char* button;
        const char* group;
        std::optional<std::string> chapter;
        const char* page_class;
    } cases[] = {
        {"14", "选择题", "", std::nullopt, "ChoiceQuestionPage"},
        {"66", "公共基础", "章节练习", std::string("公共基础"), "ChoiceQuestionPage"},
        {"65", "选择题", "全真题库", std::nullopt, "MsOfficeLevel2ChoiceQuestionPage"},
        {"67", "单选题", "全真题库", std::nullopt, "WpsOfficeLevel2ChoiceQuestionPage"},
    };
    for (const auto& item : cases) {
        shell::SubjectHomeShell* home = fixture.home(item.code, bank);
        home->show();
        home->_handle_feature_action(item.button, item.group);
        // The lookup also matches subclasses, so class_name() below tells the variants apart.
        const auto pages = home->findChildren<pages::ChoiceQuestionPage*>();
        ASSERT_EQ(pages.size(), 1u) << item.code;
        EXPECT_TRUE(pages[0]->isVisible());
        // A child widget embedded in a hidden parent is not visible, so the page has to be a
        // window of its own.
        EXPECT_FALSE(home->isVisible());
        EXPECT_EQ(pages[0]->class_name(), item.page_class);
        EXPECT_EQ(pages[0]->chapter(), item.chapter);
        EXPECT_EQ(pages[0]->source_chapter(), item.chapter);
        EXPECT_EQ(pages[0]->_current_question().get("title")->as_text(), "题一");
        delete home;
    }
}

} // namespace
} // namespace zedo::app

namespace zedo::app {
namespace {

// The AI subject's home opens its three choice pages.
TEST(ChoicePagesStart, AiHomeButtonsOpenTheirPages)
{
    pages::testing::ChoicePageFixture fixture;
    register_choice_pages();
    // Two of the lists are empty, so the single and multiple choice buttons must open a page even
    // with no questions.
    const char* bank = R"({"choice_questions": [], "multiple_choice_questions": [], "comprehensive_fill_questions": [
        {"internal_id": 5, "knowledge_point": "算力", "title": "填（1）", "blanks": [{"answers": ["x"]}]}]})";
    for (const char* button : {"单项选择题", "多项选择题", "综合填空题"}) {
        shell::SubjectHomeShell* home = fixture.home("18", bank);
        home->show();
        home->_handle_feature_action(button, "全真题库");
        const auto pages = home->findChildren<pages::ChoiceQuestionPage*>();
        ASSERT_EQ(pages.size(), 1u) << button;
        EXPECT_TRUE(pages[0]->isVisible()) << button;
        // Deleting the home also deletes the page found beneath it.
        delete home;
    }
}

} // namespace
} // namespace zedo::app
