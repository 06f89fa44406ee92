/*
 * Covers a choice page that scores options one by one, so an option may earn part of the points.
 * The bank mixes questions with observed option scores, a public question and a chapter that is
 * dropped, and the fixed shuffle of the fixture makes the display letters predictable. The tests
 * follow these records through the knowledge rail, the answer lines, grading on click,
 * memorization and the bank filter. Expected texts are built with shown(), which turns a bank
 * letter into the letter on screen.
 */
#include "pages/choice/ui/page_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "pages/choice/ui/dialogs.h"
#include "pages/choice/ui/level2_pages.h"
#include "support/control_events.h"
#include "ui_kit/ui/choice_option_card.h"

namespace zedo::pages {
namespace {

using zedo::testing::click;

// One vetted spreadsheet question with a partial option, one with answer lines of its own, one public
// question, and records of chapters the page does not keep.
constexpr const char* BANK = R"({"subject_code": "65", "choice_questions": [
    {"internal_id": 1, "chapter": "电子表格", "knowledge_point": "电子表格", "title": "求和", "score": 1,
     "correct_answers": ["A"], "options": {"A": "SUM", "B": "SUMIF", "C": "AVG", "D": "MAX"},
     "observed_option_scores": {"A": 1, "B": 0.5, "C": 0, "D": 0}, "standard_order": ["A", "B"],
     "exam_sessions": [78]},
    {"internal_id": 2, "chapter": "电子表格", "knowledge_point": "电子表格", "title": "排序", "score": 1,
     "correct_answers": ["A"], "options": {"A": "升序", "B": "降序"}, "observed_option_scores": {"A": 1, "B": 0.5},
     "standard_order": ["A"], "standard_score_lines": [["B", 0.5], ["A", 1]], "analysis": "看排序"},
    {"internal_id": 3, "chapter": "电子表格", "knowledge_point": "电子表格", "title": "普通", "score": 1,
     "correct_answers": ["B"], "options": {"A": "甲", "B": "乙"}, "observed_option_scores": {"A": 0, "B": 1}},
    {"internal_id": 4, "chapter": "公共基础", "knowledge_point": "数据结构", "title": "栈", "correct_answers": "A",
     "options": {"A": "后进先出", "B": "先进先出"}},
    {"internal_id": 5, "chapter": "其他章节", "knowledge_point": "数据结构", "title": "丢弃", "correct_answers": "A",
     "options": {"A": "甲"}}]})";

class Level2PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fixture.home("65", BANK);
        ChoicePageOptions options;
        options.random = testing::first_index; // four options A B C D show as B C D A
        page = new MsOfficeLevel2ChoiceQuestionPage(*home, home->subject(), options);
        page->show();
    }

    void TearDown() override
    {
        delete page;
        delete home;
    }

    ui_kit::ChoiceOptionCard* card_of_bank(const std::string& bank_letter)
    {
        return testing::option_card_for_bank(*page, bank_letter);
    }

    // Reads the mapping of the question now on screen, so it has to be called again after a move
    // to another question; the same bank letter may then give another display letter.
    std::string shown(const std::string& bank) { return page->practice().shown.bank_to_display.at(bank); }

    testing::ChoicePageFixture fixture;
    shell::SubjectHomeShell* home = nullptr;
    MsOfficeLevel2ChoiceQuestionPage* page = nullptr;
};

TEST_F(Level2PageTest, RailKeepsOnlyPublicAndVettedChaptersAndAnswerLinesFollowTheDisplay)
{
    // Question 5 shares the knowledge point of question 4 but sits in a chapter that is dropped,
    // so the second entry counts 1 and not 2.
    const KnowledgeRail expected = {{"电子表格", 3}, {"数据结构", 1}};
    EXPECT_EQ(page->practice().knowledge_points, expected);
    EXPECT_EQ(page->class_name(), "MsOfficeLevel2ChoiceQuestionPage");
    // With A shown as D and B as A, the lines read D for 1 point and then A for 0.5: the standard
    // order sets the sequence, the observed scores set the points.
    EXPECT_EQ(page->answer_label()->text().toStdString(), "选" + shown("A") + "得1分\n选" + shown("B") + "得0.5分");
    // Without analysis text or image a vetted question hides the explanation heading and text.
    EXPECT_TRUE(page->explanation_heading()->isHidden());
    page->_next_question();
    // The question's own score lines win over its standard order.
    EXPECT_EQ(page->answer_label()->text().toStdString(), "选" + shown("B") + "得0.5分\n选" + shown("A") + "得1分");
    EXPECT_FALSE(page->explanation_heading()->isHidden());
    // The public question carries no score in the bank and is shown as worth 1 point.
    page->_select_category(1);
    EXPECT_FALSE(page->explanation_heading()->isHidden());
    EXPECT_EQ(page->answer_label()->text().toStdString(), "选" + shown("A") + "得1分");
}

TEST_F(Level2PageTest, PartialOptionEarnsItsPointsAndOthersFollowTheBaseRule)
{
    // One click both selects and grades. Half a point has its own label, but the stored state
    // knows no partial result and stays "wrong", as does the card.
    click(card_of_bank("B"));
    EXPECT_EQ(page->score_label()->text().toStdString(), "考生得0.5分");
    EXPECT_EQ(page->answer_state_label()->text().toStdString(), "部分得分");
    EXPECT_EQ(page->practice().question_states[0], "wrong");
    EXPECT_EQ(page->practice().selected_answers[0], "B");
    EXPECT_EQ(card_of_bank("B")->result(), "wrong");
    EXPECT_TRUE(page->explanation_panel()->isVisible());

    // A later click replaces the earlier answer and its score; points do not add up, so after B
    // and C a click on A gives 1 and not 1.5.
    click(card_of_bank("C"));
    EXPECT_EQ(page->score_label()->text().toStdString(), "考生得0分");
    EXPECT_EQ(page->answer_state_label()->text().toStdString(), "已答错");
    click(card_of_bank("A"));
    EXPECT_EQ(page->practice().question_states[0], "correct");
    EXPECT_EQ(page->score_label()->text().toStdString(), "考生得1分");

    // Observed scores without answer lines: an ordinary single-answer question.
    page->_load_question(2);
    EXPECT_EQ(page->answer_label()->text().toStdString(), "选" + shown("B") + "得1分");
}

TEST_F(Level2PageTest, MemorizationMarksFullScoreOptionsAndLeavesTheState)
{
    // B earns 0.5 but is dimmed like an option without points, since only full score counts as the
    // answer here. No answer is stored, so leaving the mode has nothing to undo in the practice
    // state.
    page->_toggle_memorization_mode();
    EXPECT_EQ(card_of_bank("A")->result(), "correct");
    EXPECT_EQ(card_of_bank("B")->result(), "dim");
    EXPECT_EQ(page->practice().question_states[0], "unanswered");
    EXPECT_FALSE(page->practice().selected_answers[0]);
}

TEST_F(Level2PageTest, BankFilterOffersSessionSeventyEightWithItsDate)
{
    auto* filter = static_cast<ChoiceBankFilter*>(page->_open_question_bank_filter());
    EXPECT_EQ(filter->ticks()[0]->text().toStdString(), "第78次（2026年9月）");
}

} // namespace
} // namespace zedo::pages
