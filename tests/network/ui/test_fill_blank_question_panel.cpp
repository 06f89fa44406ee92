/*
 * Exercises the question panel together with its page model, from typed text to stored answer,
 * state, labels and practice records. Two ways of submitting are covered: the plain submit, which
 * saves the answer without points, and the scored one, which opens a dialog and delivers its
 * result later through the event loop. The scored tests therefore wait for the dialog's "result"
 * mode before they read records or state.
 */
#include <gtest/gtest.h>

#include "network/rule_fixtures.h"
#include "network/ui/fill_blank_question_panel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "support/temp_dir.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/ui/question_badges.h"

namespace zedo::network {
namespace {

class FillBlankPanel : public ::testing::Test {
protected:
    void SetUp() override { ui_kit::set_asset_root(m_root.path()); }

    bool wait_for(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    zedo::testing::TempDir m_root;
    FillBlankPageModel model{{"综合题", "35", ""}, base::Value()};
    std::vector<services::PracticeRecord> records;
    // Members are built in the order of declaration and destroyed in reverse. The panel uses the
    // directory, the model and the record list, so it has to stay below them. It also exists
    // before SetUp runs.
    FillBlankQuestionPanel panel{
        nullptr, model,
        std::make_shared<const NetworkRuleContent>(NetworkRuleContent::from_value(testing::synthetic_table(3))),
        m_root.path(), [this](const services::PracticeRecord& r) { records.push_back(r); }};
};

TEST_F(FillBlankPanel, TypedTextComesBackAfterNavigation)
{
    ASSERT_EQ(panel.blanks().size(), 5U);
    QTest::keyClicks(panel.blanks().entry(1), "125.144.0.0");
    panel.load_question(1);
    EXPECT_EQ(panel.blanks().texts(), std::vector<std::string>(5, ""));
    EXPECT_EQ(panel.status_label()->text(), "当前第 2 题，共 36 题。");
    panel.load_question(0);
    EXPECT_EQ(panel.blanks().texts()[1], "125.144.0.0");
    // The stored answer joins the five blanks with line breaks: an empty first, the typed second
    // and three empty ones give four breaks. The position of a text between the breaks tells its
    // blank.
    EXPECT_EQ(*model.stored_answer(0), "\n125.144.0.0\n\n\n");
    // Typing stores the text but does not count as an answer; the state changes only with a
    // submit.
    EXPECT_EQ(model.state(0), "unanswered");
}

// The plain submit of a question that nothing checks keeps it answered, never correct.
TEST_F(FillBlankPanel, PlainSubmitRefusesEmptyBlanksAndNeverPassesAnUncheckedAnswer)
{
    // With all blanks empty the submit stops at the status message: no record is made and the
    // result panel stays hidden.
    panel.submit_blank_answer();
    EXPECT_EQ(panel.status_label()->text(), "请先输入答案。");
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(panel.result_panel()->isHidden());

    QTest::keyClicks(panel.blanks().entry(0), "A");
    // One filled blank out of five is enough for the plain submit.
    panel.submit_blank_answer();
    EXPECT_EQ(panel.score_label()->text(), "答案已保存，评分逻辑待接入");
    EXPECT_FALSE(panel.result_panel()->isHidden());
    EXPECT_EQ(panel.answer_state_label()->text(), "已作答");
    EXPECT_EQ(model.state(0), "answered");
    ASSERT_EQ(records.size(), 1U);
    EXPECT_FALSE(records[0].correct);
    EXPECT_EQ(records[0].event_type, "answer");
}

// Enter in a blank scores a question with rules exactly like "提交答案".
TEST_F(FillBlankPanel, EnterScoresAQuestionWithRules)
{
    // One right blank earns 1 point of the question's 5, and anything below full marks leaves the
    // question "wrong".
    panel.blanks().entry(0)->setText("A类");
    QTest::keyClick(panel.blanks().entry(0), Qt::Key_Return);
    ASSERT_NE(panel.scoring().run().dialog(), nullptr);
    ASSERT_TRUE(wait_for([&] { return panel.scoring().run().dialog()->mode() == "result"; }));
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].event_type, "score");
    EXPECT_EQ(records[0].score, 1.0);
    EXPECT_EQ(model.state(0), "wrong");
    panel.scoring().run().dialog()->close();
}

// A line break pasted into a blank becomes a space, so the stored answer keeps one line per blank.
TEST_F(FillBlankPanel, LineBreaksInABlankBecomeSpaces)
{
    // The pair \r\n turns into one space, not two, as the text between "0.0" and "x" shows.
    panel.blanks().entry(1)->setText("125.144.\n0.0\r\nx");
    EXPECT_EQ(panel.blanks().texts()[1], "125.144. 0.0 x");
    EXPECT_EQ(*model.stored_answer(0), "\n125.144. 0.0 x\n\n\n");
}

TEST_F(FillBlankPanel, SubmitScoresABuiltInQuestionOnTheWorker)
{
    const std::vector<std::string> answers = {"A类", "125.144.0.0", "125.159.255.255", "255.255.255.255",
                                              "125.144.0.1"};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        panel.blanks().entry(i)->setText(QString::fromStdString(answers[i]));
    }
    // Unlike submit_blank_answer above, this call takes a question with rules to the scoring
    // dialog, and the record's type is "score" instead of "answer".
    panel.handle_submit_answer();
    ASSERT_NE(panel.scoring().run().dialog(), nullptr);
    ASSERT_TRUE(wait_for([&] { return panel.scoring().run().dialog()->mode() == "result"; }));
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].event_type, "score");
    EXPECT_EQ(records[0].correct, true);
    EXPECT_EQ(model.state(0), "correct");
    EXPECT_EQ(panel.answer_state_label()->text(), "已作答");
    EXPECT_EQ(panel.score_label()->text(), "满分5分，考生得5分");
    EXPECT_TRUE(panel.result_panel()->isHidden()) << "scoring sets the score line without showing the panel";
    panel.scoring().run().dialog()->close();
}

} // namespace
} // namespace zedo::network
