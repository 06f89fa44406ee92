// A student's first hour, offscreen, on a 1280x1000 screen: the application started as the program starts it
// over a copy of the demo content, the selector, a subject's home, and then
//   - the office mock exam from the admission screen through the candidate screen, the briefing, the controller,
//     the choice section and its hand-in sheet, into the WPS Writer question; the candidate process killed there
//     and the exam continued on the same question, answered with a file LibreOffice wrote, handed in, its result
//     and the detail of the question;
//   - a practice question of each office kind scored from a file LibreOffice wrote;
//   - the network page's DHCP question in the page's own width.
// Every window passed is looked at as a student looks (support/student_view.h): buttons labelled and reachable,
// no text cut unless elided with a tooltip, no English word, the window on its screen.

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "app/app_startup.h"
#include "base/record_text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/ui/operation_page.h"
#include "mock_exam/ui/answer_sheet.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/finish_page.h"
#include "mock_exam/ui/preparation_page.h"
#include "mock_exam/ui/result_dialog.h"
#include "network/ui/fill_blank_question_page.h"
#include "pages/office/ui/operation_page.h"
#include "pages/office/ui/reference_score_window.h"
#include "pages/office/ui/score_window.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/box_answers.h"
#include "support/control_events.h"
#include "support/hand_in_answers.h"
#include "support/killed_candidate.h"
#include "support/modal_answers.h"
#include "support/screenshot.h"
#include "support/started_selector.h"
#include "support/student_view.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/pill_button.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;
using zedo::testing::shown_window;

const fs::path DEMO = ZEDO_CONTENT_DEMO;
const fs::path CORPUS = ZEDO_OFFICE_CORPUS;
/// Set in the candidate process of the crash step: it continues the parent's exam and is killed on question 23.
constexpr const char* CHILD = "ZEDO_STUDENT_WALK_CHILD";

/// Types a text key by key, as a keyboard (or an input method, for the full-width digits) does.
void type_text(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

/// The texts of a message box's buttons, in order.
std::vector<std::string> button_texts(const QMessageBox* box)
{
    std::vector<std::string> texts;
    for (const QAbstractButton* button : box->buttons())
        texts.push_back(button->text().toStdString());
    return texts;
}

class StudentWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The candidate process works on its parent's content and user folders, which it inherits.
        if (std::getenv(CHILD) == nullptr) {
            work = new zedo::testing::TempDir();
            fs::copy(DEMO, work->path() / "root", fs::copy_options::recursive);
            ::setenv("KARVO_ZEDO_CONTENT_ROOT", (work->path() / "root").c_str(), 1);
            for (const char* name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
                ::setenv(name, (work->path() / "user").c_str(), 1);
            ::unsetenv("ZEDO_CANDIDATE_ROOT");
        }
        selector = zedo::testing::start_selector("小明").release();
    }

    static void TearDownTestSuite()
    {
        delete selector;
        delete work;
    }

    void TearDown() override
    {
        if (!home.isNull())
            home->_return_to_selector();
        EXPECT_TRUE(zedo::testing::wait_until([this] { return home.isNull(); }));
    }

    /// Clicks the subject in the selector; its home once it is shown.
    shell::SubjectHomeShell* open_home(const std::string& code)
    {
        home = zedo::testing::open_home(*selector, code);
        return home.data();
    }

    /// From a home's mock-exam button, typing the admission number, to the preparation page (the admission
    /// screen looked at on the way).
    mock_exam::MockExamPreparationPage* admit(const std::string& button, const QString& typed)
    {
        home->_handle_feature_action(button, "模拟考试");
        QPointer<mock_exam::MockExamFullscreenImagePage> entry = shown_window<mock_exam::MockExamFullscreenImagePage>();
        if (entry.isNull() || !QTest::qWaitFor([&] { return entry->mode() == "login"; }, 20000)) {
            ADD_FAILURE() << "no admission screen after " << button;
            return nullptr;
        }
        walk.look(button + ": the admission screen");
        entry->admission_field()->clear();
        type_text(entry->admission_field(), typed);
        admission = entry->admission_field()->text().toStdString();
        entry->click_picture(1900, 1200); // 下一步
        return entry->preparation_page();
    }

    /// Through the candidate screen and the briefing to the controller.
    mock_exam::MockExamControlPage* prepare(mock_exam::MockExamPreparationPage* preparation, const std::string& step)
    {
        if (preparation == nullptr)
            return nullptr;
        walk.look(step + ": the candidate screen");
        preparation->click_design(1050, 720); // 确认
        walk.look(step + ": the briefing");
        preparation->click_design(840, 740); // 我已阅读考试须知
        preparation->click_design(950, 740); // 开始考试
        mock_exam::MockExamControlPage* control = preparation->control_page();
        if (control == nullptr || !QTest::qWaitFor([&] { return control->mode() == "control" || control->mode() == "operation"; }, 20000)) {
            ADD_FAILURE() << step << ": the controller did not come";
            return nullptr;
        }
        return control;
    }

    static void click_tab(mock_exam::MockExamControlPage& control, std::size_t tab)
    {
        const auto [left, right] = mock_exam::controller_tab_bounds(6, "wps").at(tab);
        control.click_controller((left + right) / 2.0, 20);
    }

    static inline zedo::testing::TempDir* work = nullptr;
    static inline shell::SubjectSelectorApp* selector = nullptr;
    QPointer<shell::SubjectHomeShell> home;
    zedo::testing::StudentWalk walk;
    std::string admission;
};

// The candidate process: continues the exam its parent began, opens the WPS Writer question from the controller's
// tab without moving inside it, says "ready" and waits to be killed.
TEST_F(StudentWalk, CrashChild)
{
    if (std::getenv(CHILD) == nullptr)
        GTEST_SKIP() << "run by the office mock exam's walk only";
    ASSERT_NE(open_home("14"), nullptr);
    zedo::testing::BoxAnswers boxes;
    mock_exam::MockExamControlPage* control = prepare(admit("继续考试", "2024000111"), "continued");
    ASSERT_NE(control, nullptr);
    click_tab(*control, 3);
    auto* operation = control->findChild<mock_exam::WpsOperationExamPage*>();
    ASSERT_NE(operation, nullptr);
    std::cout << "question " << base::member_text(operation->current_item(), "section_code") << std::endl;
    std::cout << "ready" << std::endl;
    for (;;)
        QTest::qWait(1000);
}

TEST_F(StudentWalk, TheOfficeMockExamAsAStudentTakesIt)
{
    if (std::getenv(CHILD) != nullptr)
        GTEST_SKIP() << "the candidate process runs only its own case";
    walk.look("the selector");
    ASSERT_NE(open_home("14"), nullptr);
    walk.look("the home of subject 14");

    // Every box is looked at before it is answered; the exam's entry question reads 是/否.
    zedo::testing::BoxAnswers boxes;
    std::map<std::string, std::vector<std::string>> buttons;
    boxes.before_answer = [&](QMessageBox* box) {
        buttons[box->text().toStdString()] = button_texts(box);
        walk.look_at("the box \"" + box->text().toStdString() + "\"", box);
    };

    // Full-width digits are digits: they stay, as ASCII digits.
    mock_exam::MockExamPreparationPage* preparation = admit("随机选题", QString::fromUtf8("２０２４000111"));
    EXPECT_EQ(admission, "2024000111");
    ASSERT_NE(preparation, nullptr);
    preparation->click_design(1050, 720); // 确认
    ASSERT_EQ(preparation->mode(), "briefing");
    // The briefing is the exam system's picture: its read box has its label, and start does nothing until the
    // box is ticked, as the hint under it says.
    const QImage unticked = preparation->canvas()->grab().toImage();
    const double sx = preparation->canvas()->width() / 1920.0;
    const double sy = preparation->canvas()->height() / 1080.0;
    const auto design = [&](int l, int t, int r, int b) {
        return QRect(QPoint(int(l * sx), int(t * sy)), QPoint(int(r * sx), int(b * sy)));
    };
    EXPECT_GT(zedo::testing::colours_in(unticked, design(620, 725, 795, 755)), 2) << "the read box's label";
    EXPECT_GT(zedo::testing::colours_in(unticked, design(700, 812, 1220, 840)), 2) << "the hint under the row";
    walk.look("the briefing");
    preparation->click_design(950, 740);
    EXPECT_EQ(preparation->control_page(), nullptr) << "start before the rules were read";
    preparation->click_design(840, 740);
    const QImage ticked = preparation->canvas()->grab().toImage();
    EXPECT_NE(ticked.copy(design(805, 695, 1050, 788)), unticked.copy(design(805, 695, 1050, 788)))
        << "the box and the start button change when ticked";
    EXPECT_TRUE(zedo::testing::save_screenshot(preparation, "walk-briefing.png"));
    preparation->click_design(950, 740);
    mock_exam::MockExamControlPage* control = preparation->control_page();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->mode() == "control"; }, 20000));
    walk.look("the controller");

    // The choice section: entered through its question, one question answered, then handed in on its sheet.
    control->request_choice();
    const std::string entry = "选择题部分只能进入一次，退出后不能再次进入，确认现在进入？";
    ASSERT_TRUE(buttons.count(entry));
    EXPECT_EQ(buttons[entry], (std::vector<std::string>{"是(&Y)", "否(&N)"}));
    mock_exam::ChoiceExamPage* choice = control->choice_page();
    ASSERT_NE(choice, nullptr);
    walk.look("the choice section");
    EXPECT_TRUE(choice->session().choose("A"));
    choice->click_design(1850, 20); // 交卷
    mock_exam::ChoiceAnswerSheet* sheet = choice->answer_sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->confirming());
    walk.look("the choice section's hand-in sheet");
    const int h = sheet->body()->height();
    const QImage strip = sheet->body()->grab().toImage();
    EXPECT_GT(zedo::testing::colours_in(strip, QRect(QPoint(232, h - 46), QPoint(368, h - 16))), 2) << "确认";
    EXPECT_GT(zedo::testing::colours_in(strip, QRect(QPoint(387, h - 46), QPoint(523, h - 16))), 2) << "取消";
    EXPECT_TRUE(zedo::testing::save_screenshot(sheet, "walk-choice-hand-in.png"));
    sheet->click_body(300, h - 30); // 确认
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->mode() == "control"; }, 10000));
    walk.look("the controller after the choice section");
    control->close_to_home();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->isVisible(); }, 10000));

    // The candidate process continues the exam, opens question 23 and is killed there.
    const std::vector<std::string> lines = zedo::testing::run_killed_candidate("StudentWalk.CrashChild", {{CHILD, "1"}});
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "ready");

    // Continued here, the exam opens on the question the student was on.
    control = prepare(admit("继续考试", "2024000111"), "continued");
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->findChild<mock_exam::WpsOperationExamPage*>() != nullptr; }, 10000));
    auto* operation = control->findChild<mock_exam::WpsOperationExamPage*>();
    EXPECT_EQ(base::member_text(operation->current_item(), "section_code"), "wps_word")
        << "the exam reopened on another question";
    for (std::int64_t index = 0; index < 5 && base::member_text(operation->current_item(), "section_code") != "wps_word";
         ++index)
        operation->set_index(index); // the rest of the walk goes on from the question it is about
    const Value& item = operation->current_item();
    ASSERT_EQ(base::member_text(item, "section_code"), "wps_word");
    walk.look("the WPS Writer question, continued");

    // The answer LibreOffice wrote for the drawn question when the corpus has one, else the demo's own.
    const Value& record = *item.get("payload");
    const std::string document = base::member_text(record, "candidate_document");
    const fs::path corpus = CORPUS / "14" / base::member_text(record, "id") / "libreoffice_full.docx";
    const fs::path answer = fs::exists(corpus) ? corpus : DEMO / base::member_text(record, "full_answer_dir") / document;
    zedo::testing::copy_over(answer, operation->candidate_folder() / document);

    zedo::testing::HandInAnswers dialogs;
    dialogs.before_answer = [&](QWidget* dialog) { walk.look_at("a hand-in dialog", dialog); };
    operation->click_strip(1850); // 交卷
    ASSERT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::ExamFinishPage>() != nullptr; }, 120000));
    walk.look("the finish page");
    EXPECT_FALSE(operation->strip_window()->isVisible()) << "the strip with 交卷 stays behind the finish page";
    EXPECT_FALSE(operation->controller_window()->isVisible()) << "the exam window stays behind the finish page";
    shown_window<mock_exam::ExamFinishPage>()->exit_system();
    ASSERT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::WpsScoreResultWindow>() != nullptr; }, 10000));
    QPointer<mock_exam::WpsScoreResultWindow> result = shown_window<mock_exam::WpsScoreResultWindow>();
    walk.look("the result");
    EXPECT_FALSE(operation->strip_window()->isVisible());

    // The detail of question 23: every row numbered, its points adding up to the question's 25.
    std::optional<std::pair<Value, Value>> word;
    for (const Value& section : result->view().get("sections")->items())
        for (const Value& shown : section.get("items")->items())
            if (base::member_text(shown, "number") == "23" || mock_exam::member_number(shown.get("number")) == 23)
                word = std::make_pair(section, shown);
    ASSERT_TRUE(word);
    result->open_detail(word->first, word->second);
    auto* detail = qobject_cast<mock_exam::WpsScoreDetailWindow*>(result->detail_window());
    ASSERT_NE(detail, nullptr);
    QApplication::processEvents();
    walk.look("the detail of question 23");
    EXPECT_TRUE(zedo::testing::save_screenshot(detail, "walk-result-detail.png"));
    QTreeWidget* points = detail->points();
    ASSERT_NE(points, nullptr);
    ASSERT_GT(points->topLevelItemCount(), 1);
    double maximum = 0;
    for (int row = 1; row < points->topLevelItemCount(); ++row) {
        EXPECT_FALSE(points->topLevelItem(row)->text(0).isEmpty()) << "row " << row << " has no number";
        maximum += points->topLevelItem(row)->text(1).toDouble();
    }
    EXPECT_DOUBLE_EQ(maximum, 25);

    // Closing the result (as its close box does) takes the student home, not to the selector.
    result->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.isNull(); }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(selector->isVisible());
    EXPECT_TRUE(walk.clean());
}

// One question of each office kind, answered with the file LibreOffice wrote from its instructions, scores full on
// the practice page the home opens; the page and its report are looked at, and the report's selected row can be
// read.
TEST_F(StudentWalk, EachOfficeKindScoresALibreOfficeFile)
{
    if (std::getenv(CHILD) != nullptr)
        GTEST_SKIP() << "the candidate process runs only its own case";
    const struct {
        const char* subject;
        const char* button;
        const char* question;
        const char* file;
    } cases[] = {
        {"14", "WPS文字", "WPSWORD-Q001", "libreoffice_full.docx"},
        {"14", "WPS表格", "WPSSHEET-Q013", "libreoffice_full.xlsx"},
        {"14", "WPS演示", "WPSPRESENT-Q001", "libreoffice_full.pptx"},
        {"15", "字处理", "MSWORD-Q001", "libreoffice_full.docx"},
        {"15", "电子表格", "MSEXCEL-Q001", "libreoffice_full.xlsx"},
        {"15", "演示文稿", "MSPRESENT-Q001", "libreoffice_full.pptx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " " + c.button + " " + c.question);
        if (home.isNull() || home->runtime().subject.code != c.subject) {
            if (!home.isNull())
                TearDown();
            ASSERT_NE(open_home(c.subject), nullptr);
        }
        QTest::mouseClick(home->feature_button("全真题库", c.button), Qt::LeftButton);
        auto* page = shown_window<pages::WpsOfficeOperationQuestionPage>();
        ASSERT_NE(page, nullptr);
        while (base::member_text(page->current_record(), "id") != c.question &&
               page->current_question_index() + 1 < page->question_bank().size())
            page->_next_question();
        ASSERT_EQ(base::member_text(page->current_record(), "id"), c.question);
        zedo::testing::ModalAnswers modal;
        QTest::mouseClick(page->toolbar_button("side:抽取资源"), Qt::LeftButton);
        EXPECT_TRUE(modal.wait_for_boxes(1));
        zedo::testing::copy_over(CORPUS / c.subject / c.question / c.file,
                                 page->_current_wps_session().candidate_file_path());
        walk.look(std::string("the practice page ") + c.button);
        QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
        QWidget* report = shown_window<pages::OfficeScoreWindow>();
        if (report == nullptr)
            report = shown_window<pages::OfficeReferenceScoreWindow>();
        ASSERT_NE(report, nullptr);
        QApplication::processEvents();
        walk.look(std::string("the score report of ") + c.button);
        if (auto* scores = qobject_cast<pages::OfficeScoreWindow*>(report)) {
            const auto [earned, total] = scores->ring_texts();
            EXPECT_EQ("/ " + earned + " 分", total) << "a full answer scores its total";
            // The first row is selected when the report opens; its text stays as readable as unselected.
            QTreeWidget* table = scores->table();
            ASSERT_GT(table->topLevelItemCount(), 0);
            const QRect row = table->visualItemRect(table->topLevelItem(0));
            ASSERT_TRUE(table->topLevelItem(0)->isSelected());
            const double selected = zedo::testing::legible_share(table->viewport()->grab().toImage(), row);
            table->clearSelection();
            table->setCurrentItem(nullptr);
            QApplication::processEvents();
            const double plain = zedo::testing::legible_share(table->viewport()->grab().toImage(), row);
            EXPECT_GE(selected, plain / 2) << "selected " << selected << ", unselected " << plain;
        } else {
            const QString heading = qobject_cast<pages::OfficeReferenceScoreWindow*>(report)->heading()->text();
            const QString total = heading.section(QStringLiteral("满分"), 1).section(QStringLiteral("分"), 0, 0);
            EXPECT_TRUE(heading.endsWith(QStringLiteral("考生得分") + QString::number(total.toDouble()) + "分"))
                << heading.toStdString();
        }
        report->close();
        page->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->isVisible(); }, 10000));
    }
    EXPECT_TRUE(walk.clean());
}

// Qt's own dialogs and standard buttons read Chinese once the program has started: a question box and the input
// dialog the home asks the nickname with.
TEST_F(StudentWalk, QtsOwnButtonsReadChinese)
{
    if (std::getenv(CHILD) != nullptr)
        GTEST_SKIP() << "the candidate process runs only its own case";
    QMessageBox box(QMessageBox::Question, "模拟考试", "确认现在进入？", QMessageBox::Yes | QMessageBox::No);
    box.show();
    EXPECT_EQ(button_texts(&box), (std::vector<std::string>{"是(&Y)", "否(&N)"}));
    walk.look_at("a question box", &box);
    QInputDialog nickname;
    nickname.setWindowTitle("设置昵称");
    nickname.setLabelText("请输入昵称，昵称会显示在界面上的“姓名”处：");
    nickname.show();
    QStringList texts;
    for (const QAbstractButton* button : nickname.findChildren<QAbstractButton*>())
        texts << button->text();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"取消", "确定"}));
    walk.look_at("the nickname dialog", &nickname);
    EXPECT_TRUE(walk.clean());
}

// The DHCP question 1 at the page's own size: its blanks and 提交答案 lie in the page's width, the rows that are
// too long go on in a next line.
TEST_F(StudentWalk, TheNetworkPageFitsItsWindow)
{
    if (std::getenv(CHILD) != nullptr)
        GTEST_SKIP() << "the candidate process runs only its own case";
    ASSERT_NE(open_home("35"), nullptr);
    home->_handle_feature_action("综合题", "全真题库");
    auto* page = shown_window<network::FillBlankQuestionPage>();
    ASSERT_NE(page, nullptr);
    page->_select_category(2); // DHCP协议
    QApplication::processEvents();
    walk.look("the DHCP question 1");
    EXPECT_EQ(page->network_scroll()->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(zedo::testing::save_screenshot(page, "walk-dhcp-1.png"));
    page->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->isVisible(); }, 10000));
    EXPECT_TRUE(walk.clean());
}

} // namespace
} // namespace zedo::app
