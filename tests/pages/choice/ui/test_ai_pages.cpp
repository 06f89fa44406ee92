/*
 * Checks a multiple-choice page on which options are toggled freely and nothing is scored until
 * the question is graded. The fixture opens the page on a two-question bank with a fixed shuffle,
 * so a test can name an option by its bank letter and still know its letter on screen. Clicks
 * change the toggled set, which the page reports in display letters while the practice state
 * stores bank letters. Grading then sets the score, the question state and the explanation panel.
 */
#include "pages/choice/ui/page_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "pages/choice/ui/ai_pages.h"
#include "support/control_events.h"
#include "ui_kit/ui/choice_option_card.h"

namespace zedo::pages {
namespace {

using zedo::testing::click;

constexpr const char* BANK = R"({"choice_questions": [], "multiple_choice_questions": [
    {"internal_id": 41, "knowledge_point": "数据", "title": "哪些是数据来源", "correct_answers": ["A", "C"], "score": 3,
     "options": {"A": "传感器", "B": "猜测", "C": "日志", "D": "梦", "E": "传闻"}, "answer_text": "选AC"},
    {"internal_id": 42, "knowledge_point": "数据", "title": "第二题", "correct_answers": ["B"], "score": 3,
     "options": {"A": "甲", "B": "乙", "C": "丙", "D": "丁", "E": "戊"}, "answer_text": "选B"}]})";

class AiMultiplePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fixture.home("18", BANK);
        ChoicePageOptions options;
        // Drawing the first index each time turns A B C D E into B C D E A on screen, so bank A is
        // shown as E, B as A and C as B.
        options.random = testing::first_index;
        page = new AiMultipleChoicePage(*home, home->subject(), options);
        page->show();
    }

    void TearDown() override
    {
        // The page was built on a reference to the home, so it has to go first.
        delete page;
        delete home;
    }

    ui_kit::ChoiceOptionCard* card_of_bank(const std::string& bank_letter)
    {
        return testing::option_card_for_bank(*page, bank_letter);
    }

    testing::ChoicePageFixture fixture;
    shell::SubjectHomeShell* home = nullptr;
    AiMultipleChoicePage* page = nullptr;
};

TEST_F(AiMultiplePageTest, TogglesUntilGradedThenScoresTheSet)
{
    EXPECT_EQ(page->answer_label()->text().toStdString(), "选BE得3分"); // bank A shows as E, C as B
    EXPECT_EQ(page->explanation_text_label()->text().toStdString(), "选BE");
    click(card_of_bank("A"));
    EXPECT_EQ(card_of_bank("A")->result(), "correct");
    EXPECT_EQ(page->practice().selected_answers[0], "A");
    EXPECT_EQ(page->practice().question_states[0], "unanswered");
    EXPECT_FALSE(page->explanation_panel()->isVisible());

    // Only A of the correct pair A and C is on, which earns 1 of the 3 points but still counts as
    // wrong. This call bypasses the button; the second grading goes through it.
    page->_grade_current_question();
    EXPECT_EQ(page->score_label()->text().toStdString(), "考生得1分");
    EXPECT_EQ(page->practice().question_states[0], "wrong");
    EXPECT_TRUE(page->explanation_panel()->isVisible());

    // Grading does not lock the question: A is still on, C joins it, and the set becomes complete.
    click(card_of_bank("C"));
    click(card_of_bank("B"));
    click(card_of_bank("B")); // toggled twice: off again
    EXPECT_EQ(page->toggled(), (std::set<std::string>{"B", "E"}));
    static_cast<QPushButton*>(page->grade_button())->click();
    EXPECT_EQ(page->score_label()->text().toStdString(), "考生得3分");
    EXPECT_EQ(page->practice().question_states[0], "correct");
    EXPECT_EQ(card_of_bank("B")->result(), std::nullopt);

    page->_next_question();
    page->_previous_question();
    EXPECT_TRUE(page->toggled().empty());
    EXPECT_EQ(page->practice().question_states[0], "unanswered");
}

TEST_F(AiMultiplePageTest, StatusNamesTheToggledLettersOrNone)
{
    click(card_of_bank("A"));
    click(card_of_bank("A"));
    EXPECT_TRUE(page->toggled().empty());
    // An emptied set is stored as an empty string, not as a missing answer: with no value, the
    // fallback "x" has size 1 and the check would fail.
    EXPECT_FALSE(page->practice().selected_answers[0].value_or("x").size());
    page->_grade_current_question();
    EXPECT_EQ(page->score_label()->text().toStdString(), "考生得0分");
}

} // namespace
} // namespace zedo::pages
