// The Python exam's operation section offscreen on a bound attempt: opening at a stored index, moving between
// the questions, IDLE and its refusal, the locked controller after the deadline, the choice tab the control page
// may refuse, and the title-bar buttons whose state carries over to the next exam window.

#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_exam_fixture.h"
#include "mock_exam/ui/python_operation_page.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

class PythonOperationPage : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = 1'800'000'000;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13600000000"}}};
    Value config = testing::python_exam_test_config(dir.path(), clock);
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> errors;
    std::vector<bool> submitted;
    bool take_choice = true;
    int choice_requests = 0;
    std::string id;

    void SetUp() override { id = testing::bind_test_python_exam(repo, config, user, clock, 9).attempt_id; }

    std::unique_ptr<PythonOperationExamPage> open(std::optional<std::int64_t> start = {})
    {
        PythonOperationExamPage::Callbacks callbacks;
        callbacks.start = [this](const std::vector<std::string>& command, const fs::path&) { started.push_back(command); };
        callbacks.show_error = [this](const std::string& text) { errors.push_back(text); };
        callbacks.submit = [this](bool automatic) {
            submitted.push_back(automatic);
            return std::string("scoring");
        };
        callbacks.on_choice_requested = [this] {
            ++choice_requests;
            return take_choice;
        };
        return std::make_unique<PythonOperationExamPage>(user, config, repo, *repo.load_attempt(id), start,
                                                         std::move(callbacks), [this] { return clock; });
    }

    double stored_index() { return member_number(repo.load_attempt(id)->get("operation_index")); }
};

TEST_F(PythonOperationPage, OpensAtTheStoredIndexClampedAndMovesBetweenQuestions)
{
    repo.save_stage(id, "operation", 9);
    auto page = open();
    EXPECT_EQ(page->current_index(), 5); // question 46
    EXPECT_EQ(page->window()->windowTitle().toStdString(), "ZEDO考试系统");
    EXPECT_EQ(page->top_window()->windowTitle().toStdString(), "二级Python考试状态栏");
    page->click_controller(200, 20); // the simple application tab
    EXPECT_EQ(page->current_index(), 3);
    page->click_controller(2 + 36 * 1, 420); // number 42 in the footer
    EXPECT_EQ(page->current_index(), 1);
    page->click_controller(50, 70); // previous
    page->click_controller(50, 70); // previous at 41 stays, but stores the stage again
    EXPECT_EQ(page->current_index(), 0);
    EXPECT_EQ(stored_index(), 0);
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "stage"), "operation");
}

TEST_F(PythonOperationPage, IdleStartsInTheQuestionFolderOrExplainsWhatIsMissing)
{
    auto page = open(0);
    ::setenv("ZEDO_STUDENT_PYTHON", (dir / "no-python").c_str(), 1);
    ::setenv("ZEDO_PYTHON35", (dir / "no-python").c_str(), 1);
    page->launch_idle();
    ::unsetenv("ZEDO_STUDENT_PYTHON");
    ::unsetenv("ZEDO_PYTHON35");
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "未找到可用的 Python 3.5，请先安装考试环境。");
}

TEST_F(PythonOperationPage, AfterTheDeadlineClicksDoNothingAndTheTickHandsIn)
{
    auto page = open(0);
    clock += 7200;
    page->click_controller(150, 70); // next
    EXPECT_EQ(page->current_index(), 0);
    page->launch_idle();
    EXPECT_TRUE(started.empty());
    page->tick();
    EXPECT_EQ(submitted, std::vector<bool>{true});
}

TEST_F(PythonOperationPage, AChoiceTabTheControlPageRefusesKeepsTheSectionOpen)
{
    auto page = open(2);
    take_choice = false;
    page->click_controller(40, 20);
    EXPECT_EQ(choice_requests, 1);
    EXPECT_FALSE(page->closed());
    take_choice = true;
    page->click_controller(40, 20);
    EXPECT_TRUE(page->closed());
    EXPECT_EQ(stored_index(), 2);
}

TEST_F(PythonOperationPage, DockingMovesTheWindowOnlyAndCarriesOverToTheNextWindow)
{
    auto page = open(0);
    QWidget* window = page->window();
    const QRect normal = window->geometry();
    EXPECT_EQ(page->chrome().pin_hint(), "取消窗口最前");
    page->click_controller(650, 20); // pin off
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(page->chrome().pin_hint(), "保持窗口最前");

    page->click_controller(740, 20); // dock right: the side rectangle of the work area, on top again
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int width = std::min(500, screen.width());
    EXPECT_EQ(window->geometry(), QRect(screen.right() + 1 - width, screen.top(), width, screen.height()));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The next exam window of the attempt comes up docked as well; the restore glyph undocks to the old place.
    page->shutdown(true, [] {});
    page.reset();
    auto next = open(1);
    EXPECT_EQ(next->chrome().dock_edge(), "right");
    EXPECT_EQ(next->window()->geometry().width(), width);
    next->click_controller(695, 20);
    EXPECT_EQ(next->chrome().dock_edge(), "");
    EXPECT_EQ(next->window()->geometry(), normal);
}

} // namespace
} // namespace zedo::mock_exam
