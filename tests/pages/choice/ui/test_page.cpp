/*
 * Drives the single-answer choice page through its widgets: grading, navigation, memorization, the
 * timer, the dialogs, window modes and images. The fixture's open() builds a home and a page from
 * a subject code and a bank, and the code decides between the legacy and the reference layout.
 * Clicks and page calls change the practice state, and the tests compare that state with the
 * labels, cards and badges that show it. Options are named by bank letter throughout, because the
 * page shows them under shuffled letters. Effects that arrive later, such as animations and
 * deletions, are awaited with wait_until.
 */
#include "pages/choice/ui/page_fixture.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "pages/choice/ui/dialogs.h"
#include "support/control_events.h"
#include "support/screenshot.h"
#include "ui_kit/question_reader.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_reader_style.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include <QCheckBox>
#include <QRadioButton>
#include <cstdio>

namespace zedo::pages {
namespace {

using zedo::testing::click;
using zedo::testing::wait_until;

// The first question accepts two letters, and one of them is enough to be right. Sessions 77, 76
// and 70 are spread over the first three questions so that the filter can separate them, and the
// last question has no session.
constexpr const char* BANK = R"({"knowledge_points": ["硬件", "软件"], "choice_questions": [
    {"internal_id": 9001, "knowledge_point": "硬件", "title": "CPU 的作用", "correct_answers": ["A", "C"],
     "score": 2, "options": {"A": "运算", "B": "存储", "C": "控制", "D": "输入"}, "exam_sessions": [77],
     "analysis": "正确答案是A，(C)也对"},
    {"internal_id": 9002, "knowledge_point": "硬件", "title": "内存的作用", "correct_answers": "B",
     "options": {"A": "运算", "B": "暂存"}, "exam_sessions": [76], "analysis": "暂存指令"},
    {"internal_id": 9003, "knowledge_point": "硬件", "title": "硬盘的作用", "correct_answers": "A",
     "options": {"A": "长期保存", "B": "运算"}, "exam_sessions": [70]},
    {"internal_id": 9101, "knowledge_point": "软件", "title": "操作系统", "correct_answers": "A",
     "options": {"A": "管理资源", "B": "画图"}}]})";

std::string text_of(QLabel* label)
{
    return label->text().toStdString();
}

class ChoicePageTest : public ::testing::Test {
protected:
    // Call this at most once in a test: it overwrites both pointers, and TearDown deletes only
    // what they hold at the end.
    ChoiceQuestionPage* open(const std::string& code = "14", const std::string& bank = BANK)
    {
        home = fixture.home(code, bank);
        ChoicePageOptions options;
        // The first index is always drawn, so A B C D appear as B C D A.
        options.random = testing::first_index;
        page = new ChoiceQuestionPage(*home, home->subject(), options);
        page->show();
        return page;
    }

    ui_kit::ChoiceOptionCard* card_of_bank(const std::string& bank_letter)
    {
        return testing::option_card_for_bank(*page, bank_letter);
    }

    void TearDown() override
    {
        // Some tests end with the page already gone. The QPointer is null by then, and deleting
        // null does nothing.
        delete page.data();
        delete home.data();
    }

    testing::ChoicePageFixture fixture;
    // QPointer turns null when its widget is destroyed, which lets a test observe a page that
    // deletes itself.
    QPointer<shell::SubjectHomeShell> home;
    QPointer<ChoiceQuestionPage> page;
};

TEST_F(ChoicePageTest, LegacyPageShowsTheFirstQuestionOfTheRail)
{
    open();
    EXPECT_EQ(page->windowTitle().toStdString(), "卡沃博士等级考试题库系统 - 全真题库");
    ASSERT_EQ(page->category_buttons().size(), 2u);
    EXPECT_TRUE(page->category_buttons()[0]->selected());
    EXPECT_EQ(text_of(page->question_text_label()), "CPU 的作用");
    EXPECT_EQ(page->option_cards().size(), 4u);
    // The total counts the selected rail entry, not the whole bank: 3 of the 4 questions belong to
    // the first one.
    EXPECT_EQ(text_of(page->toolbar_total_label()), " 共3题 ");
    EXPECT_EQ(text_of(page->toolbar_internal_label()), "内部编号：9001 ");
    EXPECT_EQ(text_of(page->toolbar_score_label()), "满分：2分 ");
    EXPECT_EQ(text_of(page->status_label()), "当前第 1 题，共 3 题。");
    EXPECT_EQ(text_of(page->source_text_label()), "本题为第77次考试真题；最近一次考试时间为2026年3月。");
    // The answer label names the display letters of A and C, in that order.
    const auto& to_display = page->practice().shown.bank_to_display;
    // A is shown as D and C as B, so the label reads D,B: the order follows the bank letters, and
    // the display letters are not sorted.
    EXPECT_EQ(text_of(page->answer_label()), "选" + to_display.at("A") + "," + to_display.at("C") + "得2分");
    // Letters inside the analysis text are rewritten with the same mapping, or the explanation
    // would point to the wrong cards.
    EXPECT_EQ(text_of(page->explanation_text_label()),
              "正确答案是" + to_display.at("A") + "，(" + to_display.at("C") + ")也对");
    EXPECT_FALSE(page->explanation_panel()->isVisible());
    EXPECT_FALSE(page->question_image_label()->isVisible());
    EXPECT_EQ(page->learning_page().subject_code, "14");
    EXPECT_EQ(page->learning_page().question_bank_size, 3u);
}

TEST_F(ChoicePageTest, WrongThenRightAnswerGradesTwiceAndShowsTheExplanation)
{
    open();
    click(card_of_bank("B"));
    EXPECT_EQ(page->practice().question_states[0], "wrong");
    EXPECT_EQ(card_of_bank("B")->result(), "wrong");
    EXPECT_EQ(text_of(page->score_label()), "考生得0分");
    EXPECT_EQ(text_of(page->answer_state_label()), "已答错");
    // C alone earns the full 2 points although the bank lists A and C, since either one counts as
    // right. The new answer also clears the mark on B.
    click(card_of_bank("C"));
    EXPECT_EQ(page->practice().question_states[0], "correct");
    EXPECT_EQ(page->practice().selected_answers[0], "C");
    EXPECT_EQ(card_of_bank("C")->result(), "correct");
    EXPECT_FALSE(card_of_bank("B")->result());
    EXPECT_EQ(text_of(page->score_label()), "考生得2分");
    EXPECT_EQ(text_of(page->answer_state_label()), "已答对");
    EXPECT_TRUE(page->explanation_panel()->isVisible());
    EXPECT_EQ(text_of(page->status_label()),
              "已选择 " + page->practice().shown.bank_to_display.at("C") + "，解析已展开。");

    // Moving away and back presents the question afresh.
    page->_next_question();
    page->_previous_question();
    EXPECT_EQ(page->practice().question_states[0], "unanswered");
    EXPECT_FALSE(page->explanation_panel()->isVisible());
}

TEST_F(ChoicePageTest, NavigationStopsAtBothEndsAndCategoriesRebuildTheList)
{
    open();
    page->_previous_question();
    EXPECT_EQ(text_of(page->status_label()), "已经是第一题。");
    // Positions count from 0, so 2 is the last of the three questions. Going further must leave
    // the index there and only change the status.
    page->_load_question(2);
    page->_next_question();
    EXPECT_EQ(text_of(page->status_label()), "已经是最后一题。");
    EXPECT_EQ(page->practice().current_question_index, 2);

    click(page->category_buttons()[1]);
    EXPECT_TRUE(page->category_buttons()[1]->selected());
    EXPECT_FALSE(page->category_buttons()[0]->selected());
    // The question list holds just the chosen rail entry, and the page starts again at its first
    // question.
    EXPECT_EQ(page->practice().question_bank.size(), 1u);
    EXPECT_EQ(text_of(page->question_text_label()), "操作系统");
    EXPECT_EQ(text_of(page->status_label()), "已切换到 软件，共 1 题。");
}

TEST_F(ChoicePageTest, MemorizationHighlightsAndRefusesAnswers)
{
    open();
    click(page->memorization_button());
    EXPECT_EQ(static_cast<ui_kit::PillButton*>(page->memorization_button())->text(), "退出背题");
    // Both accepted letters are highlighted, not just the first, and the others are dimmed.
    EXPECT_EQ(card_of_bank("A")->result(), "correct");
    EXPECT_EQ(card_of_bank("C")->result(), "correct");
    EXPECT_EQ(card_of_bank("B")->result(), "dim");
    // The legacy badge blends into its new colours.
    EXPECT_TRUE(wait_until(
        [&] { return page->question_badge()->current_palette() == ui_kit::question_number_badge_palette("correct"); }));
    EXPECT_EQ(text_of(page->answer_state_label()), "已作答");
    // The click must not replace the standard answer: the stored value remains the joined letters
    // "A,C", which the mode itself filled in.
    click(card_of_bank("B"));
    EXPECT_EQ(text_of(page->status_label()), "背题模式中已显示标准答案；退出背题模式后可自行作答。");
    EXPECT_EQ(page->practice().selected_answers[0], "A,C");
    EXPECT_FALSE(page->explanation_panel()->isVisible());

    auto* toggle = static_cast<ui_kit::PillButton*>(page->memorization_button());
    // The first click may still be pending on the button, so the test lets it clear before
    // clicking again and then waits for the status text of the second.
    ASSERT_TRUE(wait_until([&] { return !toggle->command_pending(); }));
    click(toggle);
    ASSERT_TRUE(wait_until([&] { return text_of(page->status_label()) == "已切换回练习模式。"; }));
    // The standard answer does not survive the mode: the question is open again and the cards lose
    // their marks.
    EXPECT_EQ(page->practice().question_states[0], "unanswered");
    EXPECT_FALSE(card_of_bank("A")->result());
}

TEST_F(ChoicePageTest, TimerCountsFromZeroAfterEveryLoad)
{
    open();
    EXPECT_EQ(text_of(page->timer_label()), "00:00:00");
    // The generous limit leaves room for a slow machine. The wait needs to catch exactly one
    // second, after which the next load must reset both the label and the counter.
    ASSERT_TRUE(wait_until([&] { return text_of(page->timer_label()) == "00:00:01"; }, 20000));
    page->_next_question();
    EXPECT_EQ(text_of(page->timer_label()), "00:00:00");
    EXPECT_EQ(page->elapsed_seconds(), 0);
}

TEST_F(ChoicePageTest, MarksShowInThePickerWhichLoadsTheChosenNumber)
{
    open();
    // Not the first question, so that the picker has to find the current one by position.
    page->_load_question(1);
    click(page->mark_button());
    EXPECT_EQ(static_cast<ui_kit::PillButton*>(page->mark_button())->text(), "取消标记");
    EXPECT_EQ(text_of(page->status_label()), "已标记本题。");
    click(card_of_bank("A")); // wrong, but the mark wins in the picker

    auto* picker = static_cast<ChoiceQuestionPicker*>(page->_open_question_picker());
    ASSERT_EQ(picker->buttons().size(), 3u);
    EXPECT_EQ(picker->buttons()[1]->state(), "marked");
    EXPECT_EQ(picker->buttons()[0]->state(), "unanswered");
    // The totals overlap: the question is both marked and wrong and is counted under each,
    // although its button can show only the mark.
    EXPECT_EQ(picker->summary()->text().toStdString(), "总题量：3    做对：0    做错：1    标记：1");
    EXPECT_TRUE(picker->buttons()[1]->selected());
    click(picker->buttons()[2]);
    EXPECT_EQ(picker->selected(), 2);
    // The preview opens with the title on a line of its own.
    EXPECT_TRUE(picker->preview()->text().startsWith(QStringLiteral("硬盘的作用\n")));
    EXPECT_EQ(page->practice().current_question_index, 1); // a click only selects
    // Confirming is what moves the page from position 1 to 2; the picker then closes, possibly
    // after an animation.
    picker->confirm();
    EXPECT_EQ(page->practice().current_question_index, 2);
    EXPECT_TRUE(wait_until([&] { return picker == nullptr || !picker->isVisible(); }));

    // Marks live on internal ids and survive a change of the rail entry.
    page->_select_category(1);
    page->_select_category(0);
    EXPECT_TRUE(page->practice().marked_internal_ids.contains("9002"));
}

TEST_F(ChoicePageTest, SearchFindsEveryTokenAndARowOpensItsQuestion)
{
    open();
    auto* window = static_cast<ChoiceSearchWindow*>(page->_open_search_window());
    EXPECT_EQ(window->windowTitle().toStdString(), "查找");
    EXPECT_TRUE(window->rows().empty());
    EXPECT_EQ(window->placeholder_text().toStdString(), "请输入关键词后点击查找");
    // The other two questions also offer 运算 as an option, but only the first has CPU as well, so a
    // single row proves that both tokens are required. It also shows that case is ignored and that
    // option texts are searched.
    window->entry()->setText(QStringLiteral("cpu 运算"));
    window->run_search();
    ASSERT_EQ(window->rows().size(), 1u);
    EXPECT_EQ(window->hint()->text().toStdString(), "一共查询到1个题目");
    const QString row = static_cast<QLabel*>(window->rows()[0])->text();
    EXPECT_TRUE(row.contains(QStringLiteral("【内部题号：9001】")));
    // The highlight keeps the spelling of the question, CPU, and not the cpu that was typed.
    EXPECT_TRUE(row.contains(QStringLiteral(">CPU</span>")));
    EXPECT_TRUE(row.contains(QStringLiteral(">运算</span>")));

    window->entry()->setText(QStringLiteral("9003"));
    // Return in the entry starts the search just as run_search() does.
    QTest::keyClick(window->entry(), Qt::Key_Return);
    ASSERT_EQ(window->rows().size(), 1u);
    QWidget* found = window->rows()[0];
    // The release of the button opens the question, here the third one, at position 2.
    QTest::mouseRelease(found, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(page->practice().current_question_index, 2);
    // The page has to forget its window once it closes, so that the next call opens a new one with
    // no old rows.
    EXPECT_TRUE(wait_until([&] { return page->search_window() == nullptr; }));

    auto* empty = static_cast<ChoiceSearchWindow*>(page->_open_search_window());
    empty->entry()->setText(QStringLiteral("不存在的词"));
    empty->run_search();
    EXPECT_EQ(empty->placeholder_text().toStdString(), "没有找到相关题目");
}

TEST_F(ChoicePageTest, BankFilterKeepsRecentSessionsAndRefusesEmptyChoices)
{
    open();
    page->_load_question(2);
    // Leaves a right answer on the third question, by which the test can tell an untouched page
    // from a rebuilt one.
    click(card_of_bank("A"));
    auto* filter = static_cast<ChoiceBankFilter*>(page->_open_question_bank_filter());
    // The caption names the two newest sessions found in the bank, so 70 is left out.
    EXPECT_EQ(filter->modes()[2]->text().toStdString(), "最近两次考试(当前为77、76)");
    EXPECT_EQ(filter->ticks()[0]->text().toStdString(), "第77次（2026年3月）");

    // Selects the mode with free ticks while none is set. Apply then refuses, and the window stays
    // open for another choice.
    filter->modes()[4]->setChecked(true);
    filter->apply();
    EXPECT_EQ(text_of(page->status_label()), "请至少选择一个题库版本。");
    EXPECT_TRUE(filter->isVisible());

    // Session 60 has no question here: the page stays as it was.
    filter->ticks().back()->setChecked(true);
    EXPECT_TRUE(filter->modes()[4]->isChecked());
    filter->apply();
    EXPECT_EQ(text_of(page->status_label()), "当前题库版本下暂无题目。");
    EXPECT_EQ(page->practice().question_bank.size(), 3u);
    // The refused filter has kept the list, and with it the answer given above.
    EXPECT_EQ(page->practice().question_states[2], "correct");

    // Sessions 77 and 76 keep the first two questions and drop the one from session 70. The list
    // is rebuilt, so the states start afresh and the earlier answer is gone.
    filter->modes()[2]->setChecked(true);
    filter->apply();
    EXPECT_EQ(page->practice().question_bank.size(), 2u);
    EXPECT_EQ(page->practice().question_states, (std::vector<std::string>{"unanswered", "unanswered"}));
    EXPECT_EQ(text_of(page->status_label()), "已应用题库版本筛选，共 2 题。");
    EXPECT_TRUE(wait_until([&] { return filter == nullptr || !filter->isVisible(); }));
}

TEST_F(ChoicePageTest, LegacyTopmostTogglesItsCaptionAndDockingHalvesTheScreen)
{
    open();
    page->_toggle_topmost();
    EXPECT_TRUE(page->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(static_cast<ui_kit::PillButton*>(page->topmost_button())->text(), "取消置顶");
    EXPECT_EQ(text_of(page->status_label()), "窗口已置顶。");
    page->_toggle_topmost();
    EXPECT_FALSE(page->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(static_cast<ui_kit::PillButton*>(page->topmost_button())->text(), "小窗置顶");
    EXPECT_EQ(text_of(page->status_label()), "已取消窗口置顶。");

    click(page->toolbar_button("右停靠"));
    const QRect screen = page->screen()->geometry();
    // Half the screen, unless that is below the docked minimum width (the offscreen screen is narrow).
    EXPECT_EQ(page->geometry().width(), std::max(720, screen.width() / 2));
    // The left edge stays at half the screen even when the minimum width applies: on a screen 800
    // wide the window starts at 400 and is 720 wide.
    EXPECT_EQ(page->geometry().x(), screen.width() / 2);
    EXPECT_EQ(page->geometry().y(), 0);
    EXPECT_EQ(page->geometry().height(), std::max(600, screen.height()));
    EXPECT_EQ(page->minimumSize(), QSize(720, 600));
    EXPECT_EQ(text_of(page->status_label()), "窗口已停靠到右侧。");
}

TEST_F(ChoicePageTest, ReferenceCompactModeShowsOnlyTheQuestionUntilRestored)
{
    open("18");
    EXPECT_TRUE(page->uses_reference_layout());
    EXPECT_EQ(page->windowTitle().toStdString(), "卡沃博士等级考试题库系统 - 全真题库");
    // This layout has no status label and no mark button, so their accessors return null and
    // callers have to check.
    EXPECT_EQ(page->status_label(), nullptr);
    EXPECT_EQ(page->mark_button(), nullptr);
    // Taken before the switch, because the compact size and the docking below both change the
    // geometry.
    const QRect before = page->geometry();
    page->_toggle_topmost();
    EXPECT_TRUE(page->compact_mode());
    EXPECT_TRUE(page->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(page->practice_toolbar()->isVisible());
    EXPECT_FALSE(page->practice_rail()->isVisible());
    EXPECT_FALSE(page->practice_side_panel()->isVisible());
    EXPECT_TRUE(page->compact_toolbar()->isVisible());
    EXPECT_EQ(page->size(), QSize(445, 423));

    // Docking keeps the compact layout; restoring returns to the geometry from before the compact mode.
    page->_dock_window("left");
    EXPECT_TRUE(page->compact_mode());
    page->_restore_full_window();
    EXPECT_FALSE(page->compact_mode());
    EXPECT_FALSE(page->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(page->practice_toolbar()->isVisible());
    EXPECT_FALSE(page->compact_toolbar()->isVisible());
    // The saved geometry is the one from before the compact mode; the position taken by docking
    // must not replace it.
    EXPECT_EQ(page->geometry(), before);
    EXPECT_EQ(page->minimumSize(), QSize(960, 600));
}

TEST_F(ChoicePageTest, ClosingTheWindowReturnsToTheHome)
{
    open();
    // The home is hidden first, or its being visible afterwards would prove nothing.
    home->hide();
    page->close();
    EXPECT_TRUE(home->isVisible());
    // The home appears at once, but the page is deleted later through the event loop, hence the
    // wait.
    EXPECT_TRUE(wait_until([&] { return page == nullptr; }));
}

TEST_F(ChoicePageTest, PythonImagesStayInsideTheContentRoot)
{
    std::filesystem::create_directories(fixture.content_dir());
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString((fixture.content_dir() / "q.png").string())));
    std::filesystem::create_directories(fixture.content_dir() / "broken");
    {
        // The name ends in .png but the bytes are no image, so loading finds the file and fails to
        // decode it.
        std::FILE* file = std::fopen((fixture.content_dir() / "broken" / "x.png").string().c_str(), "wb");
        std::fputs("not a picture", file);
        std::fclose(file);
    }
    open("66", R"({"choice_questions": [
        {"knowledge_point": "基础", "title": "有图", "question_image": "q.png", "correct_answers": "A",
         "options": {"A": "甲", "B": "乙"}},
        {"knowledge_point": "基础", "title": "坏图", "question_image": "broken/x.png", "correct_answers": "A",
         "options": {"A": "甲"}}]})");
    EXPECT_TRUE(page->question_image_label()->isVisible());
    EXPECT_GE(page->practice_rail()->width(), 242);
    // The reading style: reader font and colours, and side padding that follows the question host's width.
    const QFont reader = ui_kit::to_qfont(ui_kit::reader_font());
    EXPECT_EQ(page->question_text_label()->font().family(), reader.family());
    EXPECT_EQ(page->question_text_label()->font().pixelSize(), reader.pixelSize());
    EXPECT_TRUE(
        page->question_text_label()->styleSheet().contains(QString::fromStdString(ui_kit::color("reader_text"))));
    EXPECT_TRUE(page->score_label()->styleSheet().contains(QString::fromStdString(ui_kit::color("reader_secondary"))));
    // The padding is worked out from the width the host has now, so the test asks for the same
    // width instead of fixing a number.
    const auto padding = ui_kit::reader_padding(page->practice_question_host()->width());
    EXPECT_EQ(page->practice_question_host()->findChild<QScrollArea*>()->widget()->layout()->contentsMargins().left(),
              padding.first);
    // An image that cannot be decoded hides the label; the question itself still loads.
    page->_next_question();
    EXPECT_FALSE(page->question_image_label()->isVisible());
    delete page.data();

    // The path climbs out of the content root, and the constructor throws instead of treating it
    // as a missing picture. No page is left behind by the throw, so only the home has to be
    // deleted.
    shell::SubjectHomeShell* outside = fixture.home("66", R"({"choice_questions": [
        {"knowledge_point": "基础", "question_image": "../outside.png", "options": {"A": "甲"}}]})");
    EXPECT_THROW(ChoiceQuestionPage(*outside, outside->subject()), shell::SubjectIsolationError);
    delete outside;
}

TEST_F(ChoicePageTest, ScreenshotOfTheLegacyPage)
{
    open();
    page->resize(1266, 742);
    click(card_of_bank("A"));
    // Lets the resize and the click take effect in layout and painting before the picture is
    // taken.
    QApplication::processEvents();
    const QImage picture = zedo::testing::grab_screenshot(*page, "choice_page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1266, 742));
    // The question, the answered card and the score are drawn where the page lays them out.
    for (QWidget* part : {static_cast<QWidget*>(page->question_text_label()),
                          static_cast<QWidget*>(card_of_bank("A")), static_cast<QWidget*>(page->score_label()),
                          page->practice_toolbar()}) {
        ASSERT_TRUE(part->isVisible()) << part->objectName().toStdString();
        const QRect area = zedo::testing::rect_in(*page, *part);
        // A part must lie wholly inside the picture and show more than two colours, which rules
        // out a widget that is clipped or left blank.
        EXPECT_TRUE(picture.rect().contains(area)) << part->metaObject()->className();
        EXPECT_GT(zedo::testing::colours_in(picture, area), 2) << part->metaObject()->className();
    }
    EXPECT_NE(zedo::testing::visible_widget_with_text(*page, page->question_text_label()->text()), nullptr);
}

} // namespace
} // namespace zedo::pages
