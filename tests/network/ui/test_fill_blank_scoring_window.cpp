/*
 * Tests FillBlankScoring against a fake page that supplies the question and blanks and collects
 * what the scoring hands back. open() stores the answers, takes a start from the page and either
 * falls back to the plain submit or shows a progress dialog. When the worker ends, the same dialog
 * turns to "result", and the page gets one record and one applied result. Because this passes
 * through the event loop, the tests wait on the dialog's mode.
 */
#include <gtest/gtest.h>

#include "network/rule_fixtures.h"
#include "network/ui/fill_blank_scoring_window.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "support/timer_wait.h"
#include "ui_kit/ui/pill_button.h"

namespace zedo::network {
namespace {

// A stand-in for the page: its current question, blank values and what the scoring wrote into it.
struct FakePage {
    QWidget window;
    std::vector<std::string> blanks;
    base::Value question;
    int stored = 0;
    int plain_submits = 0;
    std::vector<services::PracticeRecord> records;
    std::vector<NetworkScoringResult> applied;

    // The hooks capture this, so the page must neither move nor go away while a FillBlankScoring
    // uses them. The tests declare the page first for that reason, which also keeps the parent
    // window alive longer than the scoring.
    FillBlankScoringHooks hooks()
    {
        return {[this] { ++stored; },
                [this] {
                    // Question and blanks are copied at the moment of the call. Later edits to the
                    // page reach a scoring only through a new start.
                    return ScoringStart{{"综合题", "35", question}, blanks};
                },
                [this] { ++plain_submits; },
                [this](const services::PracticeRecord& record) { records.push_back(record); },
                [this](const NetworkScoringResult& result) { applied.push_back(result); }};
    }
};

base::Value dhcp_question(int number)
{
    base::Map map;
    map.set("category", "DHCP协议");
    map.set("number", number);
    return base::Value::map(std::move(map));
}

std::shared_ptr<const NetworkRuleContent> content()
{
    return std::make_shared<const NetworkRuleContent>(NetworkRuleContent::from_value(testing::synthetic_table(3)));
}

bool wait_for(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

QStringList label_texts(QWidget* root)
{
    QStringList texts;
    for (QLabel* item : root->findChildren<QLabel*>()) {
        texts << item->text();
    }
    return texts;
}

TEST(FillBlankScoringWindow, ScoresRecordsOnceAndShowsOneCardPerRule)
{
    FakePage page;
    page.question = dhcp_question(3);
    // Three texts meet five rules of 2 points each. The first and third match, which gives 4 of 10
    // points; the second is wrong, and the fourth and fifth rules have no text at all.
    page.blanks = {"dhcp-3-1", "wrong", "dhcp-3-3"};
    FillBlankScoring scoring(&page.window, content(), page.hooks());
    scoring.open();
    ASSERT_NE(scoring.run().dialog(), nullptr);
    EXPECT_EQ(scoring.run().dialog()->mode(), "progress");
    ASSERT_TRUE(wait_for([&] { return scoring.run().dialog()->mode() == "result"; }));

    ASSERT_EQ(page.records.size(), 1U);
    EXPECT_EQ(page.records[0].answer, "dhcp-3-1 | wrong | dhcp-3-3");
    EXPECT_EQ(page.records[0].correct, false);
    EXPECT_EQ(page.records[0].score, 4.0);
    EXPECT_EQ(page.records[0].event_type, "score");
    ASSERT_EQ(page.applied.size(), 1U);
    EXPECT_EQ(page.stored, 2) << "answers are stored at the start and again for the result";

    QWidget* window = scoring.run().dialog()->window();
    EXPECT_EQ(window->windowTitle(), "评分");
    const QStringList texts = label_texts(window);
    EXPECT_TRUE(texts.contains("评分结束"));
    EXPECT_TRUE(texts.contains("本题满分 10 分"));
    EXPECT_TRUE(texts.contains("第3题 DHCP协议"));
    // The counts add up over five cards: 2 correct, and 3 without points, of which 2 are also
    // marked as not filled in.
    EXPECT_EQ(texts.count("未填写"), 2);
    EXPECT_EQ(texts.count("正确"), 2);
    EXPECT_EQ(texts.count("未得分"), 3);
    EXPECT_TRUE(texts.contains("2 / 2"));
    auto* cards = window->findChild<QScrollArea*>("network_score_cards");
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->widget()->findChildren<QFrame*>("network_score_card").size(), 5);
}

TEST(FillBlankScoringWindow, QuestionsWithoutRulesGoToThePlainSubmit)
{
    FakePage page;
    page.question = dhcp_question(4); // the synthetic table has no rules for it
    FillBlankScoring scoring(&page.window, content(), page.hooks());
    scoring.open();
    EXPECT_EQ(page.plain_submits, 1);
    EXPECT_EQ(scoring.run().dialog(), nullptr);
    // The answers are stored on the plain path too, but only once, since no result follows.
    EXPECT_EQ(page.stored, 1);
}

TEST(FillBlankScoringWindow, ClosingTheProgressWindowDropsTheResult)
{
    FakePage page;
    page.question = dhcp_question(3);
    page.blanks = {"dhcp-3-1"};
    FillBlankScoring scoring(&page.window, content(), page.hooks());
    scoring.open();
    // Closed at once, before the event loop has had a chance to deliver the result.
    scoring.run().dialog()->close();
    // The scoring of one blank ends well within this window: its result must not reach the page.
    zedo::testing::run_timers_due_within(200);
    EXPECT_TRUE(page.records.empty());
    EXPECT_TRUE(page.applied.empty());
}

TEST(FillBlankScoringWindow, ASecondOpenWhileRunningStartsNothingAndRescoreStartsAgain)
{
    FakePage page;
    page.question = dhcp_question(3);
    page.blanks = {"dhcp-3-1", "dhcp-3-2", "dhcp-3-3", "dhcp-3-4", "dhcp-3-5"};
    FillBlankScoring scoring(&page.window, content(), page.hooks());
    scoring.open();
    ui_kit::ScoringProgressDialog* first = scoring.run().dialog();
    // The second call meets a running scoring and must leave the dialog alone; the single record
    // checked below shows that no second run was queued either.
    scoring.open();
    EXPECT_EQ(scoring.run().dialog(), first);
    ASSERT_TRUE(wait_for([&] { return first->mode() == "result"; }));
    EXPECT_EQ(page.records.size(), 1U);
    EXPECT_EQ(page.records[0].correct, true);

    // Only the page's blank changes here. The second record can turn out incorrect only if the
    // rescore asks the page for a new snapshot instead of reusing the first one.
    page.blanks[0] = "changed";
    // The first dialog object goes once a new scoring starts; only its window is watched from here on.
    const QPointer<QWidget> first_window = first->window();
    auto* rescore = first_window->findChild<ui_kit::PillButton*>();
    ASSERT_NE(rescore, nullptr);
    QTest::mouseClick(rescore, Qt::LeftButton, {}, rescore->rect().center());
    ASSERT_TRUE(wait_for([&] {
        // The mode alone would not do: the old dialog is already in "result", so the condition
        // also asks for a different window.
        return scoring.run().dialog()->window() != first_window && scoring.run().dialog()->mode() == "result";
    }));
    ASSERT_EQ(page.records.size(), 2U);
    EXPECT_EQ(page.records[1].correct, false);
    // The old window may be destroyed some time after the new one appears, hence a wait and not a
    // direct check.
    ASSERT_TRUE(wait_for([&] { return first_window.isNull(); }));
}

} // namespace
} // namespace zedo::network
