/*
 * Drives the WPS basic-operation page through installing, scoring, answering, picking and
 * floating, over three synthetic records. Each test begins with open_basic, which loads the bank
 * and shows the page. Most checks then go from a page call to the files in the current session's
 * folder, or from those files back to a window or question state.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QTextEdit>

#include "internet_tools/bank_fixture.h"
#include "internet_tools/operation_session.h"
#include "page_fixture.h"
#include "pages/operation/basic_questions.h"
#include "pages/operation/ui/basic_page.h"
#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/float_window.h"
#include "pages/operation/ui/session_windows.h"
#include "support/modal_answers.h"

namespace zedo::pages::testing {
namespace {

using zedo::testing::ModalAnswers;

class BasicOperationPageTest : public OperationPageTest {
protected:
    WpsBasicOperationPage* open_basic()
    {
        base::Value records = base::Value::list();
        for (int i = 1; i <= 3; ++i)
            records.append(internet_tools::testing::basic_record(i, 100 + i));
        // The records carry the numbers 101, 102 and 103, so the question at index 1 is number
        // 102.
        use_wps_bank("basic", records);
        basic = WpsBasicOperationPage::create(&home, &home, home.runtime.subject, settings);
        // Hands the page to the fixture, whose destructor deletes it. The raw pointer beside it is
        // not cleared when that happens.
        page = basic;
        basic->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(basic));
        return basic;
    }

    // Asks the session on each call instead of keeping a path, so it follows whatever session the
    // page holds now. It needs open_basic first, as the pointer is null until then.
    fs::path folder() const { return basic->current_session().candidate_folder(); }

    WpsBasicOperationPage* basic = nullptr;
};

TEST_F(BasicOperationPageTest, EveryShowingInstallsTheQuestionAfresh)
{
    open_basic();
    EXPECT_EQ(basic->windowTitle().toStdString(), "卡沃博士等级考试题库系统 - 基本操作");
    EXPECT_TRUE(basic->prompt_text()->toPlainText().startsWith("Windows 基本操作题，不限制操作的方式"));
    EXPECT_TRUE(basic->prompt_text()->toPlainText().contains("\n\n1. t1\n2. t2"));
    EXPECT_EQ(basic->hint_text_label()->text().toStdString(), BASIC_OPERATION_HINT);
    EXPECT_TRUE(fs::is_directory(folder()));
    // This page works below app_dir, not in the candidate root that the fixture also configures.
    EXPECT_TRUE(folder().string().starts_with((settings.app_dir / "workspace" / "wps_basic_operation").string()));
    // A file of the student's own serves as the marker: leaving the question and coming back must
    // wipe it.
    write_file(folder() / "mine.txt", "work");
    basic->_next_question();
    basic->_previous_question();
    EXPECT_FALSE(fs::exists(folder() / "mine.txt"));
    EXPECT_TRUE(zedo::testing::save_screenshot(basic, "wps_basic_operation_page.png"));
}

TEST_F(BasicOperationPageTest, ScoringMarksTheQuestionAndShowsTheTable)
{
    open_basic();
    // This one file is all the synthetic record needs for the full 10 points. Removing it below
    // drops the score to 0.
    write_file(folder() / "f.txt", "x");
    basic->_open_scoring_result_window();
    ASSERT_NE(basic->simple_score_window(), nullptr);
    EXPECT_EQ(basic->simple_score_window()->heading()->text().toStdString(), "评分结束。本题满分10分，考生得分10分");
    EXPECT_EQ(basic->simple_score_window()->table()->rowCount(), 5);
    EXPECT_EQ(basic->simple_score_window()->table()->item(0, 8)->text().toStdString(), "正确");
    EXPECT_EQ(basic->question_states()[0], "correct");
    fs::remove(folder() / "f.txt");
    // Scoring reads the folder again on each call, so the same question goes from correct to wrong
    // without being reinstalled.
    basic->_open_scoring_result_window();
    EXPECT_EQ(basic->simple_score_window()->heading()->text().toStdString(), "评分结束。本题满分10分，考生得分0分");
    EXPECT_EQ(basic->question_states()[0], "wrong");
    // Must exist before the step that raises a box, so that the box gets answered. It records each
    // one as title, bar, text.
    ModalAnswers boxes;
    basic->_extract_materials(); // reinstalling forgets the result
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(basic->question_states()[0], "unanswered");
    EXPECT_TRUE(boxes.last_box().starts_with("抽取资源|抽取资源成功，请打开考生文件夹做题。\n\n"));
}

TEST_F(BasicOperationPageTest, FullScoreAnswerAndOriginalEntries)
{
    open_basic();
    ModalAnswers boxes;
    basic->_apply_reference_answer();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(boxes.last_box(), "满分答案|满分答案生成成功，文件已经保存到考生文件夹。");
    // The same file that earns full marks in the scoring test, here produced by the page itself.
    EXPECT_TRUE(fs::exists(folder() / "f.txt"));
    basic->_open_original_materials_window();
    ASSERT_NE(basic->session_materials_window(), nullptr);
    // Nothing is ticked, so the copy is refused with a box.
    basic->session_materials_window()->copy_selected();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(boxes.last_box(), "未选择素材|请先选择需要恢复的原始素材。");
    basic->_open_candidate_folder();
    // The fixture's hook recorded the request, so no file manager starts.
    ASSERT_EQ(opened_folders.size(), 1u);
    EXPECT_EQ(opened_folders[0], folder());
}

TEST_F(BasicOperationPageTest, NumberPickerPreviewsAndJumps)
{
    open_basic();
    basic->_open_question_picker();
    auto* picker = qobject_cast<OperationQuestionPicker*>(basic->picker_window());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->columns(), 11); // three numbers in a 500-pixel panel: one row
    EXPECT_EQ(picker->summary_label()->text().toStdString(), "总题量：3    做对：0    做错：0    标记：0");
    // Selecting only changes the preview. The page moves to index 1 when Return confirms the
    // choice.
    picker->select(1);
    EXPECT_TRUE(picker->preview_text()->toPlainText().startsWith("内部编号：102    满分：10分\n\nWindows"));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(basic->current_question_index(), 1u);
}

} // namespace
} // namespace zedo::pages::testing

namespace zedo::pages::testing {
namespace {

TEST_F(BasicOperationPageTest, FloatingQuestionWindowStandsInForThePage)
{
    open_basic();
    // Fixed desktop figures replace the real screen, so the geometry below is the same on every
    // machine.
    basic->set_desktop_metrics([] { return WorkArea{0, 0, 1600, 900}; }, [] { return 1600; });
    basic->_open_pinned_question_window();
    OperationFloatWindow* pinned = basic->pinned_question_window();
    ASSERT_NE(pinned, nullptr);
    EXPECT_FALSE(basic->isVisible());
    EXPECT_EQ(pinned->size(), QSize(550, 560));
    EXPECT_EQ(pinned->windowTitle().toStdString(), "卡沃博士等级考试题库系统 - 全真题库");
    // The hidden page still does the navigating, and the floating window shows the question it
    // moves to.
    basic->_next_question();
    EXPECT_TRUE(pinned->question_text()->toPlainText().startsWith("Windows 基本操作题"));
    basic->_open_right_docked_question_window(); // already open: only raised
    EXPECT_EQ(basic->pinned_question_window(), pinned);
    pinned->close(); // "恢复窗口" and closing both bring the page back
    // Lets the close finish. The local pointer must not be used after this, so the page is asked
    // again.
    QApplication::processEvents();
    EXPECT_TRUE(basic->isVisible());
    EXPECT_EQ(basic->pinned_question_window(), nullptr);

    struct Case {
        int work_width;
        QRect rect;
    };
    // The window touches the right edge in both cases: 1600 - 420 = 1180 and 2560 - 512 = 2048.
    // The width 512 is a fifth of 2560, while a fifth of 1600 would be only 320, and the narrower
    // desktop gets 420.
    for (const Case& c : {Case{1600, QRect(1180, 0, 420, 900)}, Case{2560, QRect(2048, 0, 512, 900)}}) {
        // Captures the case by value, so the page may call these functions after the loop has
        // moved on.
        basic->set_desktop_metrics([c] { return WorkArea{0, 0, c.work_width, 900}; }, [c] { return c.work_width; });
        basic->_open_right_docked_question_window();
        ASSERT_NE(basic->pinned_question_window(), nullptr);
        EXPECT_EQ(basic->pinned_question_window()->geometry(), c.rect);
        // Needed before the next pass, because a window that is still open would only be raised
        // and would keep its old geometry.
        basic->_close_pinned_question_window();
        EXPECT_TRUE(basic->isVisible());
    }
}

} // namespace
} // namespace zedo::pages::testing
