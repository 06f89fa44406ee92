/*
 * Drives the fill-in page as a user would: it types entries, opens scoring windows and moves
 * between questions. The fixture supplies a home with an inline bank, and the page is built on
 * that home. The checks read both the visible labels and the practice state behind them, because
 * scoring updates the two together.
 */
#include "pages/choice/ui/page_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "pages/choice/ui/ai_pages.h"
#include "support/control_events.h"

namespace zedo::pages {
namespace {

constexpr const char* BANK = R"({"choice_questions": [], "comprehensive_fill_questions": [
    {"internal_id": 81, "knowledge_point": "算力", "title": "算力依次为（1）和(2)。", "score": 2, "source_text": "样题",
     "blanks": [{"number": 1, "answers": ["GPU"], "score": 1}, {"number": 2, "answers": ["NPU", "TPU"], "score": 1}]},
    {"internal_id": 82, "knowledge_point": "算力", "title": "第二题（1）", "score": 1,
     "blanks": [{"number": 1, "answers": ["内存"]}]}]})";

TEST(AiFillPage, ScoresEntriesOpensScoreWindowsAndKeepsTheState)
{
    testing::ChoicePageFixture fixture;
    shell::SubjectHomeShell* home = fixture.home("18", BANK);
    auto* page = new AiComprehensiveFillPage(*home, home->subject());
    page->show();
    EXPECT_EQ(page->question_number()->text().toStdString(), "1、");
    EXPECT_EQ(page->inline_blank_count(), 2);
    // substr counts bytes: five Chinese characters at three bytes each in UTF-8 make 15.
    EXPECT_EQ(page->prompt()->toPlainText().toStdString().substr(0, 15), "算力依次为");
    ASSERT_EQ(page->entries().size(), 2u);
    EXPECT_EQ(page->source_label()->text().toStdString(), "样题");
    EXPECT_EQ(page->status_label()->text().toStdString(), "当前第 1 题，共 2 题。");
    EXPECT_EQ(page->toolbar_total_label()->text().toStdString(), " 共2题 ");

    // Case and outer blanks are ignored, so this matches GPU for 1 of 2 points while the second
    // blank stays empty.
    page->entries()[0]->setText(QStringLiteral(" gpu "));
    QWidget* first = page->_open_ai_scoring_window();
    EXPECT_EQ(first->windowTitle().toStdString(), "评分");
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("score_heading"))->text().toStdString(), "满分2分，考生得1分");
    bool unfilled = false;
    // The label is searched by its full text, which lists both accepted answers and shows the
    // points with one decimal, unlike the heading.
    for (QLabel* label : first->findChildren<QLabel*>()) {
        unfilled = unfilled || label->text() == QStringLiteral("填“NPU”，或填“TPU”得1.0分；考生答案：未填写");
    }
    EXPECT_TRUE(unfilled);
    EXPECT_EQ(page->practice().question_states[0], "wrong");

    page->entries()[1]->setText(QStringLiteral("tpu"));
    QWidget* second = page->_open_ai_scoring_window();
    EXPECT_NE(first, second); // every press opens another window
    EXPECT_EQ(page->practice().question_states[0], "correct");
    // The stored answer is trimmed but keeps the case that was typed.
    EXPECT_EQ(page->practice().selected_answers[0], "gpu\ntpu");

    // Coming back empties the entry fields but keeps the scored state, so the state must not be
    // derived from the fields.
    page->_next_question();
    page->_previous_question();
    EXPECT_TRUE(page->entries()[0]->text().isEmpty());
    EXPECT_EQ(page->practice().question_states[0], "correct");
    // The page was built with a reference to home, so it is deleted while home still exists.
    delete page;
    delete home;
}

} // namespace
} // namespace zedo::pages
