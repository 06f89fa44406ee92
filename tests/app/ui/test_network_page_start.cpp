#include "pages/choice/ui/page_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/choice_pages_start.h"
#include "network/ui/category_rail.h"
#include "network/ui/fill_blank_question_page.h"
#include "network/ui/fill_blank_question_panel.h"
#include "support/box_catcher.h"
#include "support/control_events.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/scoring_progress_dialog.h"

namespace zedo::app {
namespace {

std::string demo_file(const std::string& name)
{
    std::ifstream in(std::filesystem::path(ZEDO_CONTENT_DEMO) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A subject-35 home over the demo's network bank and rule table.
class NetworkPageStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_choice_pages();
        const base::Value catalog = base::json::parse(demo_file("subject_catalog.json"));
        m_home = m_fixture.home("35", base::json::dumps_canonical(*catalog.get("network_question_bank")));
        std::filesystem::copy_file(std::filesystem::path(ZEDO_CONTENT_DEMO) / "network_scoring_rules.json",
                                   m_fixture.content_dir() / "network_scoring_rules.json");
        m_home->show();
    }
    void TearDown() override { delete m_home; }

    network::FillBlankQuestionPage* open(const char* button)
    {
        m_home->_handle_feature_action(button, "全真题库");
        const auto pages = m_home->findChildren<network::FillBlankQuestionPage*>();
        return pages.size() == 1 ? pages[0] : nullptr;
    }

    /// Puts the texts into the blanks of the shown question as edits (the page stores each change).
    static void type(network::FillBlankQuestionPage& page, const std::vector<std::string>& texts)
    {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            page.panel()->blanks().entry(i)->setText(QString::fromStdString(texts[i]));
        }
    }

    /// Runs a scoring to its result window and returns the window's label texts.
    static QStringList finish_scoring(network::FillBlankQuestionPage& page)
    {
        ui_kit::ScoringProgressDialog* dialog = page.panel()->scoring().run().dialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return {};
        }
        EXPECT_TRUE(zedo::testing::wait_until([&] { return dialog->mode() == "result"; }));
        QStringList texts;
        for (QLabel* label : dialog->window()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        dialog->close();
        return texts;
    }

    pages::testing::ChoicePageFixture m_fixture;
    shell::SubjectHomeShell* m_home = nullptr;
};

// Both feature buttons open the fill-in page over the hidden home, with the page's rail and toolbar.
TEST_F(NetworkPageStart, BothHomeButtonsOpenTheFillInPage)
{
    const struct {
        const char* button;
        std::size_t categories;
        const char* score;
    } cases[] = {{"综合题", 4, "满分：5分 "}, {"应用题", 1, "满分：20分 "}};
    for (const auto& item : cases) {
        network::FillBlankQuestionPage* page = open(item.button);
        ASSERT_NE(page, nullptr) << item.button;
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE(m_home->isVisible());
        EXPECT_EQ(page->page_title(), item.button);
        EXPECT_EQ(page->windowTitle(), "卡沃博士等级考试题库系统 - 全真题库");
        EXPECT_EQ(page->category_rail()->cards().size(), item.categories);
        EXPECT_TRUE(page->category_buttons().empty()) << "the page's own rail replaces the choice page's";
        EXPECT_EQ(page->toolbar_total_label()->text(), " 共36题 ");
        EXPECT_EQ(page->toolbar_score_label()->text(), item.score);
        EXPECT_FALSE(page->crisp_choice_controls());
        EXPECT_EQ(page->toolbar_button("背题模式"), nullptr);
        // The toolbar: an outlined bar 64 px high, 12 px off both window sides, soft buttons 76 px wide.
        QWidget* toolbar = page->practice_toolbar();
        EXPECT_EQ(toolbar->height(), 64);
        const QPoint corner = toolbar->mapTo(page, QPoint(0, 0));
        EXPECT_EQ(corner.x(), 12);
        EXPECT_EQ(page->width() - (corner.x() + toolbar->width()), 12);
        EXPECT_TRUE(toolbar->styleSheet().contains("border: 1px solid"));
        for (const char* caption : {"返回", "上一题", "下一题", "抽题", "查找", "题库"}) {
            EXPECT_EQ(static_cast<QWidget*>(page->toolbar_button(caption))->width(), 76) << caption;
        }
        EXPECT_EQ(static_cast<QWidget*>(page->toolbar_button("小窗置顶"))->width(), 92);
        const QRect strip(page->timer_label()->mapTo(toolbar, QPoint(0, 0)), page->timer_label()->size());
        EXPECT_TRUE(toolbar->rect().contains(strip)) << "the labels and the timer stay inside the bar";
        EXPECT_LT(strip.right(), static_cast<QWidget*>(page->toolbar_button("小窗置顶"))->x());
        EXPECT_EQ(page->status_label()->text(), "当前第 1 题，共 36 题。");
        EXPECT_FALSE(page->panel()->source_text_label()->text().isEmpty());

        // "小窗置顶" only says so; the window stays as it was.
        const Qt::WindowFlags flags = page->windowFlags();
        zedo::testing::click(page->toolbar_button("小窗置顶"));
        EXPECT_EQ(page->status_label()->text(), "小窗置顶功能待接入。");
        EXPECT_EQ(page->windowFlags(), flags);
        page->_return_home();
        EXPECT_TRUE(m_home->isVisible());
        ASSERT_TRUE(zedo::testing::wait_until_gone(page)) << "the closed page deletes itself";
    }
}

// The rail: a rounded sidebar 248 px wide with its heading, hint and one card per category; a click switches the
// category and moves the selection.
TEST_F(NetworkPageStart, CategoryRailSwitchesAndScrollsItsCards)
{
    network::FillBlankQuestionPage* page = open("综合题");
    ASSERT_NE(page, nullptr);
    network::CategoryRail* rail = page->category_rail();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->width(), 248);
    EXPECT_EQ(rail->options().radius, 24);
    QStringList texts;
    for (QLabel* label : rail->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("章节知识点"));
    EXPECT_TRUE(texts.contains("点击切换题库范围"));
    const auto& cards = rail->cards();
    ASSERT_EQ(cards.size(), 4U);
    EXPECT_TRUE(cards[0]->selected());

    zedo::testing::click(cards[2]);
    EXPECT_EQ(page->model().category_index(), 2U);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->selected(), i == 2) << i;
    }
    EXPECT_EQ(page->status_label()->text().toStdString(),
              "已切换到 " + page->practice().knowledge_points[2].name + "，共 36 题。");
}

// An IP-planning question scored right and wrong: the result window's totals, the state and the picker's
// states; answers survive navigation and a category switch drops them.
TEST_F(NetworkPageStart, IpPlanningQuestionScoredRightAndWrong)
{
    network::FillBlankQuestionPage* page = open("综合题");
    ASSERT_NE(page, nullptr);
    // Question 1: 125.151.28.63 with mask 255.240.0.0.
    type(*page, {"A类", "125.144.0.0", "125.159.255.255", "255.255.255.255", "125.144.0.1"});
    page->panel()->handle_submit_answer();
    QStringList texts = finish_scoring(*page);
    EXPECT_TRUE(texts.contains("本题满分 5 分")) << texts.join("|").toStdString();
    EXPECT_EQ(texts.count("正确"), 5);
    EXPECT_EQ(page->model().state(0), "correct");
    EXPECT_EQ(page->practice().question_states[0], "correct");
    EXPECT_EQ(page->panel()->score_label()->text(), "满分5分，考生得5分");

    page->_next_question();
    type(*page, {"B类", "1.1.1.1", "1.1.1.1", "1.1.1.1", "1.1.1.1"});
    page->panel()->handle_submit_answer();
    texts = finish_scoring(*page);
    EXPECT_TRUE(texts.contains("本题满分 5 分"));
    EXPECT_EQ(texts.count("未得分"), 5);
    EXPECT_EQ(page->model().state(1), "wrong");
    EXPECT_EQ(page->panel()->score_label()->text(), "满分5分，考生得0分");

    page->_previous_question();
    EXPECT_EQ(page->panel()->blanks().texts()[1], "125.144.0.0");
    EXPECT_EQ(page->practice().current_question_index, 0);
    page->_select_category(2);
    EXPECT_EQ(page->model().category_index(), 2U);
    EXPECT_EQ(page->model().state(0), "unanswered");
    EXPECT_EQ(page->status_label()->text().toStdString(), "已切换到 DHCP协议，共 36 题。");
    page->_select_category(0);
    EXPECT_EQ(page->panel()->blanks().texts(), std::vector<std::string>(5, ""));
}

// The bank-version filter narrows the list the network model scores: both show the same questions, all
// unanswered again.
TEST_F(NetworkPageStart, BankFilterNarrowsTheScoredList)
{
    network::FillBlankQuestionPage* page = open("综合题");
    ASSERT_NE(page, nullptr);
    type(*page, {"A类"});
    const std::vector<long long> sessions = page->dialog_sessions();
    ASSERT_FALSE(sessions.empty());
    ASSERT_EQ(page->dialog_apply_filter(std::set<long long>{sessions.back()}), pages::ChoiceFilterResult::Applied);
    page->dialog_load(0);
    const std::size_t kept = page->practice().question_bank.size();
    EXPECT_LT(kept, 36U);
    ASSERT_EQ(page->model().questions().size(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
        EXPECT_EQ(page->model().questions()[i].get("number")->as_int64(),
                  page->practice().question_bank[i].get("number")->as_int64());
        EXPECT_EQ(page->model().state(i), "unanswered");
    }
    EXPECT_EQ(page->panel()->blanks().texts(), std::vector<std::string>(5, ""));
    EXPECT_EQ(page->toolbar_total_label()->text().toStdString(), " 共" + std::to_string(kept) + "题 ");
}

// The wheel over the question area scrolls it one unit per notch: with Shift sideways, without it down.
TEST_F(NetworkPageStart, WheelScrollsTheQuestionAreaOneUnitPerNotch)
{
    network::FillBlankQuestionPage* page = open("综合题");
    ASSERT_NE(page, nullptr);
    page->resize(960, 600);
    QScrollArea* scroll = page->network_scroll();
    QScrollBar* bar = scroll->horizontalScrollBar();
    ASSERT_TRUE(zedo::testing::wait_until([&] { return bar->maximum() > 0; }))
        << "the address table is wider than the narrow window's question area";
    const auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta = -120) {
        QWheelEvent event(QPointF(20, 20), scroll->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &event);
    };
    wheel(Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), bar->singleStep());
    wheel(Qt::NoModifier);
    EXPECT_EQ(bar->value(), bar->singleStep()) << "a plain wheel leaves the sideways position";

    // Without Shift: one unit down per notch (not the platform's lines per notch), and a part notch moves nothing.
    page->_return_home();
    ASSERT_TRUE(zedo::testing::wait_until_gone(page));
    page = open("应用题");
    ASSERT_NE(page, nullptr);
    scroll = page->network_scroll();
    QScrollBar* vertical = scroll->verticalScrollBar();
    ASSERT_TRUE(zedo::testing::wait_until([&] { return vertical->maximum() > 3 * vertical->singleStep(); }));
    vertical->setValue(0);
    wheel(Qt::NoModifier, -240);
    EXPECT_EQ(vertical->value(), 2 * vertical->singleStep());
    wheel(Qt::NoModifier, -60);
    EXPECT_EQ(vertical->value(), 2 * vertical->singleStep());
    wheel(Qt::NoModifier, 120);
    EXPECT_EQ(vertical->value(), vertical->singleStep());
}

// Enter in a blank of a question with rules opens the scoring, as "提交答案" does.
TEST_F(NetworkPageStart, EnterInABlankScoresAQuestionWithRules)
{
    network::FillBlankQuestionPage* page = open("综合题");
    ASSERT_NE(page, nullptr);
    type(*page, {"A类"});
    QTest::keyClick(page->panel()->blanks().entry(0), Qt::Key_Return);
    const QStringList texts = finish_scoring(*page);
    EXPECT_TRUE(texts.contains("本题满分 5 分"));
    EXPECT_EQ(page->model().state(0), "wrong");
    EXPECT_EQ(page->panel()->score_label()->text(), "满分5分，考生得1分");
}

// A question-texts file that does not fit the rules refuses the page with its reason; the home comes back.
TEST_F(NetworkPageStart, BrokenQuestionTextsRefuseThePage)
{
    std::ofstream(m_fixture.content_dir() / "network_question_texts.json") << R"({"dhcp": {"2": {"packet_lines": []}}})";
    zedo::testing::BoxCatcher box;
    box.arm();
    EXPECT_EQ(open("综合题"), nullptr);
    EXPECT_TRUE(m_home->isVisible());
    EXPECT_NE(box.text.toStdString().find("DHCP协议第2题"), std::string::npos) << box.text.toStdString();
}

} // namespace
} // namespace zedo::app
