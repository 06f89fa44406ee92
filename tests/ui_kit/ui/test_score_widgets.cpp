/*
 * Builds score badges, a row of score cards and a scrolling detail panel, and checks their texts,
 * margins and sizes. Layout results are read only after the window is shown and exposed, because
 * Qt gives the children their geometry then. The last test covers a helper that runs a loading
 * step first and registers the question widgets for colouring afterwards.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <stdexcept>

#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/score_widgets.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

// Collects the parts by object name, so other labels in the badge would not count; index 1 is the
// score itself.
QStringList badge_texts(QFrame* badge)
{
    QStringList texts;
    for (auto* label : badge->findChildren<QLabel*>("score_badge_part")) {
        texts << label->text();
    }
    return texts;
}

TEST(ScoreWidgets, BadgeTextsColoursAndPadding)
{
    QFrame* full = create_score_result_badge(nullptr, 7.0, color("correct_text"));
    // A whole score drops its decimals, 7.0 becoming "7", while 7.25 below keeps both.
    EXPECT_EQ(badge_texts(full), (QStringList{"考生得分 ", "7", " 分"}));
    EXPECT_EQ(full->layout()->contentsMargins(), QMargins(12, 6, 12, 6));
    EXPECT_EQ(full->findChildren<QLabel*>()[1]->palette().color(QPalette::WindowText).name().toUpper().toStdString(),
              color("correct_text"));
    QFrame* partial = create_score_result_badge(nullptr, 7.25, color("wrong_text"), 16, 8);
    EXPECT_EQ(badge_texts(partial)[1], "7.25");
    EXPECT_EQ(partial->layout()->contentsMargins(), QMargins(16, 8, 16, 8));
    // The badges were made without a parent, so the test has to delete them.
    delete full;
    delete partial;
}

TEST(ScoreWidgets, MetricCardsShareTheRowAndTheScoreCardKeepsItsWidth)
{
    QWidget container;
    auto* score = new QWidget(&container);
    std::vector<QWidget*> metrics;
    for (int i = 0; i < 4; ++i) {
        metrics.push_back(new QWidget(&container));
    }
    QGridLayout* grid = layout_wps_word_score_cards(&container, score, metrics);
    EXPECT_EQ(grid->objectName(), "wps_word_metric");
    container.resize(1000, 120);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    EXPECT_GE(score->width(), 344);
    for (QWidget* card : metrics) {
        // One pixel of tolerance, because the width left beside the score card need not divide
        // evenly by four.
        EXPECT_NEAR(card->width(), metrics[0]->width(), 1);
        EXPECT_EQ(card->height(), 120);
    }
    // The cards must fit the container's size and not force it to grow.
    EXPECT_EQ(container.size(), QSize(1000, 120));
}

TEST(ScoreWidgets, DetailPanelScrollsItsBody)
{
    QWidget parent;
    const ScoreDetailPanel panel = create_wps_office_operation_score_detail_panel(&parent);
    // Forty rows are far taller than the 200 px parent, which gives the panel something to scroll.
    auto* rows = new QVBoxLayout(panel.body);
    for (int i = 0; i < 40; ++i) {
        rows->addWidget(new QLabel(QString("第 %1 项").arg(i + 1)));
    }
    parent.resize(400, 200);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(panel.scroll_bar->width(), 10);
    // The body follows the width of the viewport, so only vertical scrolling is needed.
    EXPECT_EQ(panel.body->width(), panel.canvas->viewport()->width());
    EXPECT_GT(panel.scroll_bar->maximum(), 0);
    panel.scroll_bar->setValue(panel.scroll_bar->maximum());
    // Moving the panel's bar to its end must bring the canvas to the same offset.
    EXPECT_EQ(panel.canvas->verticalScrollBar()->value(), panel.scroll_bar->maximum());
}

TEST(QuestionColorsAfter, RegistersOnlyAfterANormalReturn)
{
    QLabel question("题干");
    const std::size_t before = registered_question_color_count();
    // The exception passes through to the caller, and the question is not registered because
    // loading did not finish.
    EXPECT_THROW(question_colors_after([]() { throw std::runtime_error("load failed"); },
                                       [&question]() { return std::vector<QWidget*>{&question}; }),
                 std::runtime_error);
    EXPECT_EQ(registered_question_color_count(), before);
    // The null entry is skipped, so two listed widgets raise the count by one.
    question_colors_after([]() {}, [&question]() { return std::vector<QWidget*>{&question, nullptr}; });
    EXPECT_EQ(registered_question_color_count(), before + 1);
}

} // namespace
} // namespace zedo::ui_kit
