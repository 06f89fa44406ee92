/*
 * Runs the Python operation page through navigation, material extraction, the side panel, the
 * countdown, compact and docked layouts, the bank filter, the picker and the search. Each test
 * loads a bank, opens the page, and then clicks controls or calls the page's methods directly,
 * checking labels, files, clipboard or geometry. Boxes are collected by a ModalAnswers object
 * created before the step that raises them. Layout and self-deletion that settle later are polled
 * with wait_until, which fails only after its waiting time has run out.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include "base/record_text.h"
#include "page_fixture.h"
#include "pages/operation/questions.h"
#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/reference_picker.h"
#include "support/modal_answers.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/question_badges.h"

namespace zedo::pages::testing {
namespace {

using zedo::testing::ModalAnswers;
using zedo::testing::save_screenshot;

std::string text_of(QLabel* label)
{
    return label->text().toStdString();
}

// Reads the question the page is on now and returns its id as text, so it is compared with a
// quoted number.
std::string internal_id(const PythonBasicOperationPage& page)
{
    return base::member_text(page._current_question(), "internal_id");
}

/// Clicks a canvas control the way the user does (press and release on it).
void click(QWidget* widget)
{
    // Aims at the middle of the widget, so the widget must already be laid out and have its real
    // size.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

TEST_F(OperationPageTest, ShowsTheBanksQuestionsAndMovesWithinTheList)
{
    use_three_basic_questions();
    open();
    EXPECT_EQ(page->windowTitle().toStdString(), "卡沃博士等级考试题库系统 - 全真题库");
    ASSERT_EQ(page->question_bank().size(), 3u);
    // The title is split at its hint marker: the part before it becomes the prompt, the part after
    // it the hint, and neither the marker nor the line break between them is shown.
    EXPECT_EQ(page->prompt_text()->toPlainText().toStdString(), "补全 PY102.py。");
    EXPECT_EQ(text_of(page->hint_text_label()), "使用 IDLE。");
    // Held by reference, so the same labels are read again after the page has moved to another
    // question.
    const std::vector<QLabel*>& strip = page->toolbar_labels();
    EXPECT_EQ(text_of(strip[0]), "基本操作题");
    EXPECT_EQ(text_of(strip[1]), " 共3题");
    EXPECT_EQ(text_of(strip[3]), " 内部编号: 20054");
    EXPECT_EQ(text_of(strip[4]), " 满分: 5分");
    EXPECT_EQ(text_of(page->source_text_label()), "本题为第77次考试真题；最近一次考试时间为2026年3月。");
    // The starting time is 75 minutes, or 4500 seconds, which the countdown test relies on.
    EXPECT_EQ(text_of(page->timer_label()), "01:15:00");
    // The prompt fits itself to one line, not the seven it starts with.
    EXPECT_TRUE(zedo::testing::wait_until([&] { return page->prompt_text()->height() <= 60; }))
        << page->prompt_text()->height();
    EXPECT_TRUE(save_screenshot(page, "python_operation_page.png"));

    page->_previous_question(); // the first question: nothing happens
    EXPECT_EQ(page->current_question_index(), 0u);
    // Goes through the real button once; the other moves in this test call the methods directly.
    click(page->toolbar_button("下一题"));
    EXPECT_EQ(page->current_question_index(), 1u);
    EXPECT_EQ(text_of(strip[2]), " 第2题");
    // The second title has no hint marker, so the default hint appears.
    EXPECT_EQ(text_of(page->hint_text_label()), DEFAULT_PROMPT_HINT);
    page->_next_question();
    page->_next_question(); // the last question: nothing happens
    EXPECT_EQ(page->current_question_index(), 2u);
}

// An empty bank and a missing bank are different cases. An empty list falls back to 38 placeholder
// questions, while a key that is not in the runtime makes create throw.
TEST_F(OperationPageTest, EmptyBankShowsPlaceholdersAndAMissingBankOpensNothing)
{
    use_bank("simple", "[]");
    open("simple_application");
    ASSERT_EQ(page->question_bank().size(), 38u);
    EXPECT_EQ(internal_id(*page), "20034");
    EXPECT_TRUE(page->prompt_text()->toPlainText().startsWith("考生文件夹下存在一个文件PY202.py"));
    // Removed before the windows are counted, so that the first page does not distort the number.
    delete page.data();

    const int windows_before = QApplication::topLevelWidgets().size();
    use_bank("simple", "[]"); // the runtime has no "basic" bank
    EXPECT_THROW(PythonBasicOperationPage::create(&home, &home, home.runtime.subject, "basic_operation", settings),
                 shell::SubjectIsolationError);
    QApplication::processEvents();
    // The same count before and after shows that the failed creation left no half-built window
    // behind.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows_before);
}

TEST_F(OperationPageTest, NavigatingTheBasicPageExtractsMaterialsSilently)
{
    use_three_basic_questions();
    open();
    ModalAnswers boxes;
    page->_next_question();
    // The file belongs to the second question, so merely moving there extracted it, without a
    // press on any button.
    EXPECT_TRUE(fs::exists(candidate_folder() / "PY103.py"));
    EXPECT_TRUE(page->resource_toast()->isVisible());
    // Hidden by hand so that the check after the next move can only see a toast raised by that
    // move.
    page->_hide_resource_toast();
    page->_next_question(); // no materials configured: no box, no toast, the folder is left as it was
    zedo::testing::run_timers_due_within(50); // a box would have been answered within this window
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(page->resource_toast()->isVisible());
    EXPECT_TRUE(fs::exists(candidate_folder() / "PY103.py"));
}

TEST_F(OperationPageTest, SidePanelActionsWorkInTheCandidateFolder)
{
    use_three_basic_questions();
    open();
    ModalAnswers boxes;
    click(page->side_action_button("考生文件夹"));
    ASSERT_EQ(opened_folders.size(), 1u);
    EXPECT_TRUE(fs::is_directory(candidate_folder())); // created before it is opened
    // A stray file to show that extraction clears the folder and does not just copy over it:
    // afterwards PY102.py is there and this file is gone.
    write_file(candidate_folder() / "mine.py", "x");
    click(page->side_action_button("抽取资源"));
    EXPECT_TRUE(fs::exists(candidate_folder() / "PY102.py"));
    EXPECT_FALSE(fs::exists(candidate_folder() / "mine.py"));
    EXPECT_TRUE(page->resource_toast()->isVisible());
    click(page->side_action_button("满分答案"));
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(boxes.last_box(), "|满分答案生成成功，文件已经保存到考生文件夹");
    // The extracted PY102.py held "s = input()", so reading "print(1.6)" proves that the answer
    // replaced the material of the same name.
    std::ifstream answer(candidate_folder() / "PY102.py");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(answer), {}), "print(1.6)\n");
    // Two moves lead to the third record, which has no answer path, so applying the answer
    // explains this in a box.
    page->_next_question();
    page->_next_question();
    page->_apply_reference_answer();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(boxes.last_box(), "参考答案未配置|当前题目尚未配置参考答案文件或目录，请先在题库研发工具中配置。");
}

TEST_F(OperationPageTest, AFolderThatCannotBeOpenedSaysWhereAndWhy)
{
    use_three_basic_questions();
    // Replaced before open, because the settings are handed over when the page is created. The
    // text of the exception must reach the user below the path.
    settings.open_folder = [](const fs::path&) { throw std::runtime_error("no file manager"); };
    open();
    ModalAnswers boxes;
    page->_open_candidate_folder();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(boxes.last_box(), "无法打开考生文件夹|路径：" + candidate_folder().string() + "\n\nno file manager");
}

TEST_F(OperationPageTest, OriginalMaterialsWindowCopiesTickedFilesOnly)
{
    use_three_basic_questions();
    // A second material, written before the page opens, so the window has two rows to tick.
    write_file(content_root() / "assets/basic_operation/20054/materials/a.txt", "a");
    open();
    ModalAnswers boxes;
    page->_open_original_materials_window();
    MaterialsWindow* window = page->materials_window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->row_boxes().size(), 2u);
    // A known text on the clipboard shows that a refused copy leaves it untouched.
    QApplication::clipboard()->setText("before");
    window->copy_selected();
    ASSERT_TRUE(boxes.wait_for_next_box());
    EXPECT_EQ(boxes.last_box(), "未选择文件|请先选择需要复制的原始素材文件。");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
    window->select_all_box()->setChecked(true);
    window->copy_selected();
    // The expected order is a.txt and then PY102.py, although plain byte order would put the
    // capital P first.
    const fs::path materials = content_root() / "assets/basic_operation/20054/materials";
#ifdef _WIN32
    // Windows: the files themselves, for the file manager to paste as copies.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(),
              (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdWString((materials / "a.txt").wstring())),
                           QUrl::fromLocalFile(QString::fromStdWString((materials / "PY102.py").wstring()))}));
    // The length is given because the value contains zero bytes; without it QByteArray would stop
    // after the first byte.
    EXPECT_EQ(copied->data("Preferred DropEffect"), QByteArray("\x01\x00\x00\x00", 4));
#else
    // Elsewhere no file list can be handed over: their full paths as text.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              (materials / "a.txt").string() + "\n" + (materials / "PY102.py").string());
#endif
    EXPECT_TRUE(save_screenshot(window, "python_operation_materials.png"));
}

TEST_F(OperationPageTest, CountdownRunsDownToZeroAndStops)
{
    use_three_basic_questions();
    open();
    EXPECT_TRUE(page->timer_pending());
    // Ticks are called directly, which spares the test an hour of waiting. From 4500 seconds, 3661
    // ticks leave 839, which is 13 minutes and 59 seconds.
    for (int i = 0; i < 3661; ++i)
        page->_tick_timer();
    EXPECT_EQ(text_of(page->timer_label()), "00:13:59");
    // Only 839 ticks are left, so the last 61 arrive after zero and must neither go negative nor
    // wrap around.
    for (int i = 0; i < 900; ++i)
        page->_tick_timer();
    EXPECT_EQ(text_of(page->timer_label()), "00:00:00");
    EXPECT_FALSE(page->timer_pending());
    page->_next_question(); // the page stays usable
    EXPECT_EQ(page->current_question_index(), 1u);
}

TEST_F(OperationPageTest, SmallWindowAndDockedStripsRestoreTheFullWindow)
{
    use_three_basic_questions();
    open();
    // Makes the desktop 1920 wide with a work area 1040 high, so the docked positions can be
    // worked out by hand.
    page->set_desktop_metrics([] { return WorkArea{0, 0, 1920, 1040}; }, [] { return 1920; });
    // Taken before the first change of layout, as each restore below has to come back to exactly
    // this size.
    const QSize full = page->size();
    page->_enter_basic_compact_mode();
    EXPECT_TRUE(page->compact_mode());
    EXPECT_EQ(page->size(), QSize(445, 423));
    EXPECT_FALSE(page->practice_toolbar()->isVisible());
    EXPECT_TRUE(page->compact_toolbar()->isVisible());
    page->_open_pinned_question_window(); // a second press restores
    EXPECT_FALSE(page->compact_mode());
    EXPECT_EQ(page->size(), full);
    EXPECT_TRUE(page->practice_side_panel()->isVisible());

    page->_open_right_docked_question_window();
    EXPECT_EQ(page->dock_mode(), "right");
    // The strip is 460 wide, so its left edge lies at 1920 - 460 = 1460. It fills the whole height
    // of the work area.
    EXPECT_EQ(page->geometry(), QRect(1460, 0, 460, 1040));
    // Changing sides without a restore must not make the page remember the strip as its full size;
    // the size check after the restore would catch that.
    page->_open_left_docked_question_window(); // straight to the other side
    EXPECT_EQ(page->dock_mode(), "left");
    EXPECT_EQ(page->geometry(), QRect(0, 0, 460, 1040));
    click(page->compact_button("恢复窗口"));
    EXPECT_TRUE(page->dock_mode().empty());
    EXPECT_EQ(page->size(), full);
    // On Windows an appbar reserves desktop space, so restoring has to give up the handle as well
    // as the size.
    EXPECT_EQ(page->dock_appbar_handle(), 0u);
}

TEST_F(OperationPageTest, ReturningHomeShowsTheHomeAndEndsThePage)
{
    use_three_basic_questions();
    open();
    // Docked first, so that closing also has to undo the dock.
    page->_enter_basic_dock_mode("right");
    page->close();
    EXPECT_TRUE(home.isVisible());
    // These values are read before the wait below, since the page is gone once that wait succeeds.
    EXPECT_FALSE(page->timer_pending());
    EXPECT_TRUE(page->dock_mode().empty());
    EXPECT_TRUE(zedo::testing::wait_until([&] { return page.isNull(); })) << "the closed page deletes itself";
}

TEST_F(OperationPageTest, BankFilterKeepsChosenSessionsAndResetsStates)
{
    use_three_basic_questions();
    open();
    // Leaves index 0 first, so that a refused filter can be seen to keep the position and an
    // accepted one to reset it.
    page->_next_question();
    page->_open_question_bank_filter();
    auto* filter = qobject_cast<OperationBankFilter*>(page->bank_filter_window());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->radio_buttons()[2]->text().toStdString(), "最近两次考试(当前为77、76)");
    filter->set_mode(BankFilterMode::custom);
    EXPECT_FALSE(filter->confirm()); // no tick: nothing changes
    filter->tick(61);
    EXPECT_FALSE(filter->confirm()); // no question of session 61
    EXPECT_EQ(page->question_bank().size(), 3u);
    EXPECT_EQ(page->current_question_index(), 1u);
    filter->tick(61, false);
    // The two latest sessions are 77 and 76, so the third record, from session 75, drops out and
    // two questions remain.
    filter->set_mode(BankFilterMode::recent2);
    EXPECT_TRUE(filter->confirm());
    ASSERT_EQ(page->question_bank().size(), 2u);
    EXPECT_EQ(page->current_question_index(), 0u);
    // The states are rebuilt to the length of the new list, one for each question left.
    EXPECT_EQ(page->question_states(), (std::vector<std::string>{"unanswered", "unanswered"}));

    page->_open_question_bank_filter();
    auto* again = qobject_cast<OperationBankFilter*>(page->bank_filter_window());
    ASSERT_NE(again, nullptr);
    // Confirmed with its starting choice. The filter works from the full bank and not from the
    // narrowed list, or the third question could not return.
    EXPECT_TRUE(again->confirm()); // 全部题库 brings the whole list back
    EXPECT_EQ(page->question_bank().size(), 3u);
}

TEST_F(OperationPageTest, PickerPreviewEmbedsTheQuestionImageBeforeTheHint)
{
    const fs::path image = dir / "figure.png";
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(image.string())));
    // generic_string gives forward slashes. Backslashes in a Windows path would be read as escapes
    // inside the JSON text.
    use_bank("basic", R"([{"internal_id": 1, "title": "画图。提示：用 turtle。", "question_image": ")" +
                          image.generic_string() + R"("}, {"internal_id": 2, "title": "无图。提示：照做。"}])");
    open();
    EXPECT_TRUE(page->question_image_label()->isVisible());
    page->_open_question_picker();
    auto* picker = qobject_cast<ReferenceOperationPicker*>(page->picker_window());
    ASSERT_NE(picker, nullptr);
    const QString text = picker->preview_text()->toPlainText();
    // The title has no line break of its own. The preview splits it so that the picture can stand
    // between the question and the hint.
    EXPECT_TRUE(text.startsWith("画图。\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("提示：用 turtle。")) << text.toStdString();
    // Qt puts this character in the plain text wherever a document holds an embedded object.
    EXPECT_TRUE(text.contains(QChar::ObjectReplacementCharacter)); // the embedded picture
    EXPECT_TRUE(save_screenshot(picker, "python_operation_picker.png"));
    picker->select(1); // without an image the whole title stands as it is
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), "无图。提示：照做。");
}

TEST_F(OperationPageTest, PickerAndSearchJumpToQuestions)
{
    use_three_basic_questions();
    open();
    page->_open_question_picker();
    auto* picker = qobject_cast<ReferenceOperationPicker*>(page->picker_window());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->summary_label()->text().toStdString(), "总题量：3  做对：0  做错：0  标记：0");
    EXPECT_EQ(picker->selected_label()->text().toStdString(), "选中第1题  内部编号：20054");
    EXPECT_EQ(picker->preview_text()->toPlainText().toStdString(), "补全 PY102.py。\n提示：使用 IDLE。");
    // The number grid lays itself out to the width it is given.
    const auto fitting_columns = [&] {
        return std::max(1, picker->number_buttons().front()->parentWidget()->width() / 46);
    };
    EXPECT_TRUE(zedo::testing::wait_until([&] { return picker->columns() == fitting_columns(); }))
        << picker->columns() << " columns for " << fitting_columns();
    // Selects the third question without moving the page, which is why Escape can still leave
    // index 0 in place.
    click(picker->number_buttons()[2]);
    EXPECT_EQ(picker->selected_label()->text().toStdString(), "选中第3题  内部编号：20056");
    QTest::keyClick(picker, Qt::Key_Escape); // leaves the question shown
    EXPECT_EQ(page->current_question_index(), 0u);
    page->_open_question_picker();
    // Asked for again, because the first picker was dismissed and its pointer should not be
    // reused.
    picker = qobject_cast<ReferenceOperationPicker*>(page->picker_window());
    picker->select(2);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(page->current_question_index(), 2u);

    page->_open_search_window();
    auto* search = qobject_cast<OperationSearchWindow*>(page->search_window());
    ASSERT_NE(search, nullptr);
    // Case is ignored, and the analysis is searched as well as the title: the second word of the
    // query occurs only in the second record's analysis.
    search->run_search("JIEBA 平均");
    EXPECT_EQ(search->result_positions(), std::vector<std::size_t>{1});
    EXPECT_EQ(search->hint_label()->text().toStdString(), "一共查询到1个题目");
    search->run_search("20054");
    ASSERT_EQ(search->result_positions(), std::vector<std::size_t>{0});
    // The page stood at index 2, so arriving at 0 proves that choosing a result moves it.
    search->choose(0);
    EXPECT_EQ(page->current_question_index(), 0u);
}

} // namespace
} // namespace zedo::pages::testing
