// A full Python mock exam from the real home of subject 66 with the stand-in Python 3.5: start, choice answers,
// a program written for question 41 and IDLE started in its folder, the hand-in through the review and the
// answer card, the finish page and the result window; then the same program scored on the practice page gives
// the same points. The five-minute reminder and the automatic hand-in at the deadline run on a moved clock.

// The fixture first: its learning headers use a name that the toolkit's headers turn into a macro.
#include "pages/choice/ui/page_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/operation_pages_start.h"
#include "app/python_mock_exam_start.h"
#include "base/json.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/ui/choice_progress.h"
#include "mock_exam/python/ui/exam.h"
#include "mock_exam/python/ui/hand_in_windows.h"
#include "mock_exam/python/ui/help.h"
#include "mock_exam/python/ui/result.h"
#include "mock_exam/python_bank_fixture.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/finish_page.h"
#include "pages/operation/ui/page.h"
#include "platform/data_folders.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "subjects/python/ui/score_report.h"
#include "support/python_standin.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"

#include <QLabel>
#include <QPushButton>

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;
using mock_exam::PythonMockExam;

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// Two points of question 41: 2 for a program that prints, 3 for upper-casing its input.
constexpr const char* BASIC_RULES = R"({"points": [
    {"point_id": 1, "score": 2, "description": "输出", "target_file": "answer.py", "conditions": ["print"]},
    {"point_id": 2, "score": 3, "description": "大写", "target_file": "answer.py", "condition_type": "代码验证题",
     "stdin": "abc", "conditions": ["ABC"]}]})";
/// The student's program: it prints, but in lower case.
constexpr const char* PROGRAM = "s = input()\nprint(s.lower())\n";

class PythonMockExamTest : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    pages::testing::ChoicePageFixture fixture;
    double clock = 1'800'000'000;
    std::shared_ptr<mock_exam::ExamRepository> repo;
    shell::SubjectHomeShell* home = nullptr;
    Value catalog;
    std::string python;
    std::vector<std::vector<std::string>> started;
    PythonMockExam* exam = nullptr;

    void SetUp() override
    {
        if (zedo::testing::system_python3().empty())
            GTEST_SKIP() << "python3 is not installed";
        ::setenv("LOCALAPPDATA", (dir / "local").c_str(), 1);
        ::unsetenv("ZEDO_CANDIDATE_ROOT");
        python = zedo::testing::write_python_standin(dir / "python35").string();
        ::setenv("ZEDO_STUDENT_PYTHON", python.c_str(), 1);
        repo = std::make_shared<mock_exam::ExamRepository>(mock_exam::testing::quiet_repository(dir.path(), clock));
        catalog = mock_exam::testing::python_catalog(1, 3, 1, 1);
        // The operation questions are scored from the rules files of the content root, as on the practice page.
        for (const char* key : {"basic_operation_questions", "simple_application_questions",
                                "comprehensive_application_questions"}) {
            const std::string section = std::string(key).substr(0, std::string(key).size() - 10);
            for (Value& record : mock_exam::testing::bank_items(catalog, key)) {
                record.as_map().erase(Value("scoring_config"));
                const double points = mock_exam::member_number(record.get("score"));
                const std::string rules =
                    section == "basic_operation"
                        ? BASIC_RULES
                        : R"({"points": [{"score": )" + std::to_string(points) +
                              R"(, "target_file": "answer.py", "conditions": ["print"]}]})";
                write(content_root() / "assets/scoring/python_2" / section / mock_exam::member_text(record, "internal_id") /
                          "scoring.json",
                      rules);
            }
        }
        register_python_mock_exam();
        register_operation_pages(dir / "app");
        shell::register_home_page("MockExam", [this](shell::SubjectHomeShell& from, const shell::HomeRoute&) -> QWidget* {
            exam = start_python_mock_exam_from_home(from, Value::map(), repo, options());
            return nullptr;
        });
        // The collapsed header opens when the pointer enters the top edge, and the offscreen pointer rests at the
        // screen's corner, where each window shown or hidden would report it entering. It rests in the middle
        // instead, so that only the test's own events open the header.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        open_home();
    }

    void TearDown() override
    {
        delete home;
        ::unsetenv("ZEDO_STUDENT_PYTHON");
        QApplication::processEvents();
    }

    /// The exam's clock is the test's; questions are answered yes, programs recorded instead of started, and
    /// each review and confirmation dialog goes on.
    mock_exam::PythonExamOptions options()
    {
        mock_exam::PythonExamOptions options;
        options.now = [this] { return clock; };
        options.confirm = [](const std::string&) { return true; };
        options.operation.start = [this](const std::vector<std::string>& command, const fs::path&) {
            started.push_back(command);
        };
        options.operation.open_folder = [](const fs::path&) {};
        options.before_dialog = [](mock_exam::ExamCanvasDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog] {
                if (auto* card = qobject_cast<mock_exam::PythonFinalSubmissionDialog*>(&dialog)) {
                    card->click(293, card->card_height() - 36);
                } else {
                    dialog.click(300, 575); // consent, then go on
                    dialog.click(100, 620);
                }
            });
        };
        return options;
    }

    fs::path content_root() const { return fixture.content_dir(); }
    fs::path candidate_folder() const
    {
        return platform::user_folder(platform::UserFolder::CandidateRoot) / mock_exam::DEFAULT_ADMISSION_NO;
    }

    void open_home()
    {
        home = fixture.home("66", "{}", &catalog);
        home->show();
    }

    /// Starts an exam with the home's "随机选题" and waits for its controller.
    void start_exam()
    {
        home->_handle_feature_action("随机选题", "模拟考试");
        ASSERT_NE(exam, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return exam->control().mode() == "control"; }, 20000));
    }

    std::string attempt_id() { return mock_exam::member_text(exam->config(), "_mock_exam_attempt_id"); }
    Value attempt() { return *repo->load_attempt(attempt_id()); }
};

bool shows_label(const QWidget* widget, const std::string& text)
{
    for (const QLabel* label : widget->findChildren<QLabel*>())
        if (label->text().toStdString() == text)
            return true;
    return false;
}

TEST_F(PythonMockExamTest, AFullExamFromTheHomeScoresLikeThePracticePage)
{
    start_exam();
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(exam->control().controller_window()->windowTitle().toStdString(), "ZEDO考试系统");

    // Choice section: three right answers, one wrong, then back to the controller.
    exam->control().request_choice();
    ASSERT_EQ(exam->control().mode(), "choice");
    mock_exam::ChoiceExamPage* choice = exam->control().choice_page();
    ASSERT_NE(choice, nullptr);
    for (const char* key : {"B", "B", "B", "A"}) {
        choice->session().choose(key);
        choice->session().next();
    }
    choice->finish_choice_section();
    ASSERT_EQ(exam->control().mode(), "control");

    // The first basic tab opens the operation section at question 41.
    exam->control().click_controller(100, 20);
    ASSERT_EQ(exam->control().mode(), "operation");
    mock_exam::PythonOperationExamPage* operation = exam->operation_page();
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->window()->isVisible());
    EXPECT_EQ(operation->question_folder(), candidate_folder() / "41");
    operation->launch_idle();
    write(candidate_folder() / "41/answer.py", PROGRAM);
    operation->launch_idle();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{python, "-m", "idlelib"}));
    EXPECT_EQ(started[1].back(), (candidate_folder() / "41/answer.py").string());

    // The strip's hand-in zone: review of the missing programs, the answer card, scoring on the worker.
    operation->click_strip(1870, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exam->view() && exam->view()->finish_page(); }, 120000));
    EXPECT_EQ(exam->control().mode(), "result");
    EXPECT_FALSE(operation->window()->isVisible());
    exam->view()->finish_page()->exit_system();
    ASSERT_NE(exam->result_window(), nullptr);
    EXPECT_TRUE(exam->result_window()->isVisible());

    const Value stored = attempt();
    EXPECT_EQ(mock_exam::member_text(stored, "status"), "submitted");
    // The result was stored on the scoring worker, which also took the hand-in's lock file with it.
    std::error_code none;
    EXPECT_TRUE(std::filesystem::is_empty(repo->path().string() + ".hand-in", none)) << none.message();
    const Value& result = *stored.get("result");
    EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("choice_score")), 3);
    const Value& first = result.get("operations")->items().at(0);
    EXPECT_EQ(first.get("number")->as_int64(), 41);
    const double mock_points = mock_exam::member_number(first.get("score"));
    EXPECT_DOUBLE_EQ(mock_points, 2);
    EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("operation_score")), 2); // the other folders hold no program

    // The result window's close returns home; the practice page scores the same program of the same question.
    exam->result_window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exam->control().closed(); }, 20000));
    const std::string question_41 = mock_exam::member_text(
        stored.get("paper")->get("questions")->items().at(40), "exam_id");
    Value record;
    for (const Value& candidate : mock_exam::testing::bank_items(catalog, "basic_operation_questions"))
        if (mock_exam::member_text(candidate, "internal_id") == question_41)
            record = candidate;
    delete home;
    home = nullptr;
    catalog.as_map()["python_question_bank"].as_map()["basic_operation_questions"] = Value::list({record});
    open_home();
    shell::SubjectRuntimeContext& runtime = const_cast<shell::SubjectRuntimeContext&>(home->runtime());
    runtime.resources.as_map()["operation_banks"] = Value(base::Map{{"basic", Value::list({record})}});
    home->_handle_feature_action("基本操作题", "全真题库");
    pages::PythonBasicOperationPage* page = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<pages::PythonBasicOperationPage*>(window))
            page = found;
    ASSERT_NE(page, nullptr);
    write(candidate_folder() / "answer.py", PROGRAM);
    page->_open_scoring_result_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->score_report() != nullptr; }, 60000));
    EXPECT_TRUE(shows_label(page->score_report(), "2"));
    EXPECT_TRUE(shows_label(page->score_report(), "/ 5 分"));
    delete page;
}

TEST_F(PythonMockExamTest, TheFiveMinuteReminderAndTheDeadlineHandInOnAMovedClock)
{
    start_exam();
    const double deadline = mock_exam::member_number(exam->config().get("_mock_exam_deadline_at"));
    // The reminder comes in whichever exam window is in front: here the choice section.
    exam->control().request_choice();
    mock_exam::ChoiceExamPage* choice = exam->control().choice_page();
    ASSERT_NE(choice, nullptr);
    clock = deadline - 301;
    choice->tick();
    EXPECT_EQ(exam->time_notice(), nullptr);

    clock = deadline - 299;
    choice->tick();
    ASSERT_NE(exam->time_notice(), nullptr);
    EXPECT_EQ(exam->time_notice()->windowTitle().toStdString(), "考试时间提醒");
    EXPECT_EQ(exam->time_notice()->parentWidget(), choice);
    EXPECT_TRUE(attempt().get("metadata")->get("python_five_minute_notice")->as_bool());
    exam->time_notice()->close();
    QApplication::processEvents();
    choice->finish_choice_section();
    exam->control().tick();
    EXPECT_EQ(exam->time_notice(), nullptr); // once per attempt

    // At the deadline the clock tick hands in automatically: no dialog, status "auto_submitted".
    clock = deadline;
    exam->control().tick();
    EXPECT_EQ(exam->control().mode(), "submitting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return exam->view()->finish_page() != nullptr; }, 120000));
    EXPECT_EQ(mock_exam::member_text(attempt(), "status"), "auto_submitted");
    EXPECT_TRUE(exam->config().get("_mock_exam_submission_finished")->as_bool());
    exam->view()->finish_page()->exit_system();
    ASSERT_NE(exam->result_window(), nullptr);
}

TEST_F(PythonMockExamTest, TheHeaderCollapsesOnTheControllerAndTheAnswerCardsFollowTheExam)
{
    start_exam();
    QWidget* strip = exam->control().strip_window();
    EXPECT_EQ(exam->control().strip_canvas()->find_withtag("python_identity").size(), 2u); // name and admission
    exam->control().click_strip(1570); // collapse
    EXPECT_EQ(exam->control().strip_height(), 2);
    EXPECT_EQ(strip->geometry().y(), -(40 - 2));

    // The progress slot opens the read-only card; it goes once the controller hands over to the choice section.
    exam->control().click_strip(1650);
    QPointer<mock_exam::PythonExamProgressDialog> card = exam->progress_card();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->card().summary()->text().toStdString(),
              "总题量：【46题】    已作答：【0题】    未作答：【46题】    标记：【0题】");
    exam->control().request_choice();
    mock_exam::ChoiceExamPage* choice = exam->control().choice_page();
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, 20000));

    // The choice section's help slot opens the help window over it.
    fs::create_directories(content_root() / "assets/mock_exam");
    for (const auto& [name, size] : {std::pair{"help_window_screen.png", QSize(1428, 833)},
                                     std::pair{"help_content.png", QSize(881, 900)}}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(QString::fromStdString((content_root() / "assets/mock_exam" / name).string())));
    }
    choice->click_design(1700, 20);
    ASSERT_NE(exam->help_window(), nullptr);
    EXPECT_EQ(exam->help_window()->parentWidget(), choice);
    exam->help_window()->close();
    QApplication::processEvents();

    // In the choice section the answer-sheet area opens the choice card; a number moves the page.
    choice->session().choose("B");
    choice->click_design(1672, 20);
    mock_exam::PythonChoiceProgressDialog* sheet = exam->choice_card();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->card().number(1)->answered());
    sheet->card().number(5)->click();
    EXPECT_EQ(choice->session().current_index(), 4);
    EXPECT_EQ(exam->choice_card(), nullptr);

    // The card as the end of the choice section; back at the controller the strip is still collapsed.
    choice->click_design(1870, 20);
    ASSERT_NE(exam->choice_card(), nullptr);
    exam->choice_card()->confirm();
    EXPECT_EQ(exam->control().mode(), "control");
    EXPECT_EQ(exam->control().strip_height(), 2);
    QEnterEvent enter(QPointF(5, 1), QPointF(5, 1), QPointF(5, 1));
    QApplication::sendEvent(exam->control().strip_canvas(), &enter); // the pointer at the top edge reveals it
    EXPECT_EQ(exam->control().strip_height(), 40);
    EXPECT_EQ(strip->geometry().y(), 0);
}

TEST_F(PythonMockExamTest, AContinuedExamReturnsToTheQuestionItWasLeftAt)
{
    start_exam();
    const std::string id = attempt_id();
    exam->control().click_controller(200, 20); // the simple application tab: question 44
    ASSERT_NE(exam->operation_page(), nullptr);
    exam->operation_page()->click_controller(700, 420); // next: question 45
    EXPECT_EQ(exam->operation_page()->current_index(), 4);
    write(candidate_folder() / "45/answer.py", "print(45)\n");
    exam->operation_page()->close_to_home();
    ASSERT_TRUE(exam->control().closed());
    EXPECT_EQ(mock_exam::member_text(*repo->load_attempt(id), "stage"), "operation");

    exam = continue_python_mock_exam_from_home(*home, repo, options());
    ASSERT_NE(exam, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exam->operation_page() != nullptr; }, 20000));
    EXPECT_EQ(attempt_id(), id);
    EXPECT_EQ(exam->operation_page()->current_index(), 4);
    EXPECT_TRUE(fs::exists(candidate_folder() / "45/answer.py")); // the work is kept
}

TEST_F(PythonMockExamTest, TheControllerDockingCarriesOverBetweenTheControlPageAndTheOperationSection)
{
    start_exam();
    exam->control().click_controller(717, 20); // dock left
    const QRect docked = exam->control().controller_window()->geometry();
    EXPECT_EQ(docked.left(), QGuiApplication::primaryScreen()->geometry().left());
    EXPECT_EQ(docked.width(), std::min(500, QGuiApplication::primaryScreen()->geometry().width()));
    exam->control().click_controller(100, 20); // the first basic question
    ASSERT_NE(exam->operation_page(), nullptr);
    EXPECT_EQ(exam->operation_page()->chrome().dock_edge(), "left");
    EXPECT_EQ(exam->operation_page()->window()->geometry(), docked);
    exam->operation_page()->click_controller(695, 20); // the restore glyph undocks the section
    const QRect normal = exam->operation_page()->window()->geometry();
    EXPECT_NE(normal, docked);
    exam->operation_page()->click_controller(40, 20); // back to the control page, which follows
    EXPECT_EQ(exam->control().mode(), "control");
    EXPECT_EQ(exam->control().controller_window()->geometry(), normal);
    EXPECT_EQ(exam->control_chrome().dock_edge(), "");
}

TEST_F(PythonMockExamTest, TheCollapsedStripHoldsFromTheControllerThroughTheOperationSectionAndBack)
{
    start_exam();
    const int top = QGuiApplication::primaryScreen()->geometry().y();
    QEnterEvent enter(QPointF(5, 39), QPointF(5, 39), QPointF(5, 39));
    exam->control().click_strip(1570); // collapsed on the controller
    exam->control().click_controller(100, 20); // the first basic question
    mock_exam::PythonOperationExamPage* operation = exam->operation_page();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->top_window()->geometry().y(), top - (40 - 2));
    EXPECT_EQ(exam->control().strip_height(), 2);

    // The section's strip comes back under the pointer and collapses again, reserving through the controller.
    QApplication::sendEvent(operation->top_canvas(), &enter);
    EXPECT_EQ(operation->top_window()->geometry().y(), top);
    EXPECT_EQ(exam->control().strip_height(), 40);
    operation->click_strip(1570);
    EXPECT_EQ(operation->top_window()->geometry().y(), top - (40 - 2));
    EXPECT_EQ(exam->control().strip_height(), 2);

    operation->click_controller(40, 20); // back to the control page, still collapsed
    ASSERT_EQ(exam->control().mode(), "control");
    QWidget* strip = exam->control().strip_window();
    EXPECT_EQ(strip->geometry().y(), top - (40 - 2));
    EXPECT_EQ(exam->control().strip_height(), 2);
    QApplication::sendEvent(exam->control().strip_canvas(), &enter);
    EXPECT_EQ(strip->geometry().y(), top);
    EXPECT_EQ(exam->control().strip_height(), 40);

    // Revealed on the controller, the next operation section opens at full height.
    exam->control().click_controller(200, 20);
    ASSERT_NE(exam->operation_page(), nullptr);
    EXPECT_EQ(exam->operation_page()->top_window()->geometry().y(), top);
    EXPECT_EQ(exam->control().strip_height(), 40);
}

} // namespace
} // namespace zedo::app
