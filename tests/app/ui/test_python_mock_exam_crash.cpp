// The Python mock exam of subject 66 from the real home over a copy of the demo content, in a candidate process
// of its own: 随机选题, the admission number, the candidate confirmation and the briefing, the controller, programs
// written for the basic questions, the hand-in. The candidate process is killed with SIGKILL, once while its
// hand-in scores and once in the middle of the exam with its deadline passing while the program is closed; then
// 继续考试 on a new home finishes the hand-in, scores the attempt and shows the result window.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/mock_exam_start.h"
#include "app/python_mock_exam_start.h"
#include "base/file_read.h"
#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/ui/exam.h"
#include "mock_exam/python/ui/hand_in_windows.h"
#include "mock_exam/python/ui/result.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/finish_page.h"
#include "mock_exam/ui/preparation_page.h"
#include "mock_exam/ui/submission_dialogs.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "shell/home_configs.h"
#include "shell/subject_runtime.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/box_answers.h"
#include "support/home_exam_fixture.h"
#include "support/killed_candidate.h"
#include "support/offline_selector.h"
#include "support/python_standin.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;
using mock_exam::member_text;

const fs::path DEMO = ZEDO_CONTENT_DEMO;
/// Set in the candidate process: the folder of the parent's test, and what the candidate does.
constexpr const char* CHILD_FOLDER = "ZEDO_PYTHON_EXAM_CHILD_FOLDER";
constexpr const char* CHILD_MODE = "ZEDO_PYTHON_EXAM_CHILD_MODE";
constexpr const char* ADMISSION = "2024000111";
/// The basic questions' program files of the demo bank.
const std::vector<std::string> PROGRAMS{"PY101.py", "PY102.py", "PY103.py", "PY104.py", "PY105.py", "PY106.py"};
/// A program that reads its input and prints it in capitals; the slow one first waits long enough for the
/// candidate process to be killed while it is being scored.
constexpr const char* FAST_PROGRAM = "s = input()\nprint(s.upper())\n";
constexpr const char* SLOW_PROGRAM = "import time\ns = input()\ntime.sleep(20)\nprint(s.upper())\n";

using zedo::testing::shown_window;

/// Answers the hand-in's dialogs as they open: consent to the missing answers and go on, then confirm.
class DialogAnswers {
public:
    DialogAnswers()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                if (auto* card = qobject_cast<mock_exam::PythonFinalSubmissionDialog*>(window)) {
                    card->click(293, card->card_height() - 36);
                } else if (auto* missing = qobject_cast<mock_exam::MissingFilesDialog*>(window)) {
                    if (!missing->consent())
                        missing->click(300, 575);
                    missing->click(100, 620);
                }
            }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class PythonMockExamCrash : public zedo::testing::HomeExamFixture {
protected:
    /// One copy of the demo content for the whole run, whose basic questions' points all ask the program to
    /// print its input in capitals.
    static void SetUpTestSuite()
    {
        if (copy_content(DEMO, CHILD_FOLDER) == nullptr)
            return;
        for (const auto& entry : fs::directory_iterator(content->path() / "assets/scoring/python_2/basic_operation")) {
            const fs::path file = entry.path() / "scoring.json";
            Value rules = base::json::parse(base::read_file_limited(file, 1 << 20));
            for (Value& point : rules.as_map().find("points")->items()) {
                point.as_map().set("condition_type", "代码验证题");
                point.as_map().set("stdin", "abc");
                point.as_map().set("conditions", Value::list({Value("ABC")}));
            }
            write(file, base::json::dumps_indented(rules, false));
        }
    }

    void SetUp() override
    {
        if (zedo::testing::system_python3().empty())
            GTEST_SKIP() << "python3 is not installed";
        // The candidate process works in its parent's folder, on the same database and candidate folders.
        if (choose_root(CHILD_FOLDER))
            zedo::testing::write_python_standin(root / "python35");
        ::setenv("LOCALAPPDATA", (root / "local").c_str(), 1);
        ::setenv("ZEDO_STUDENT_PYTHON", (root / "python35").c_str(), 1);
        ::unsetenv("ZEDO_CANDIDATE_ROOT");
        ::unsetenv("KARVO_ZEDO_PYTHON_EXAM_TEST_MINUTES");
        register_mock_exam();
        register_python_mock_exam();
        selector = std::make_unique<shell::SubjectSelectorApp>(zedo::testing::offline_selector_setup(root / "app"));
        const Value subject(base::Map{{"code", "66"}, {"name", "二级Python语言程序设计"}, {"level", "二级"}});
        home = shell::create_subject_home(
            selector.get(), shell::build_subject_runtime(subject, shell::home_config_for_subject("66"), root / "app",
                                                         std::getenv(platform::kContentRootVariable)));
        home->show();
        boxes.emplace();
    }

    static mock_exam::ExamRepository repository() { return mock_exam::ExamRepository(); }

    static fs::path candidate_folder()
    {
        return platform::user_folder(platform::UserFolder::CandidateRoot) / ADMISSION;
    }

    static void write_programs(const char* program)
    {
        for (int number = 41; number <= 43; ++number)
            for (const std::string& file : PROGRAMS)
                write(candidate_folder() / std::to_string(number) / file, program);
    }

    /// From 随机选题 through the admission number, the candidate confirmation and the briefing to the controller.
    mock_exam::PythonMockExam* enter()
    {
        mock_exam::MockExamPreparationPage* preparation = zedo::testing::admit_from_home(*home, "随机选题", ADMISSION);
        if (preparation == nullptr)
            return nullptr;
        EXPECT_EQ(preparation->mode(), "candidate");
        preparation->click_design(1050, 720); // the number is right
        EXPECT_EQ(preparation->mode(), "briefing");
        preparation->click_design(950, 740); // start, before the rules were read: nothing
        EXPECT_EQ(preparation->control_page(), nullptr);
        preparation->click_design(840, 740); // the rules were read
        preparation->click_design(950, 740); // start
        auto* exam = home->findChild<mock_exam::PythonMockExam*>();
        EXPECT_NE(exam, nullptr);
        if (exam == nullptr)
            return nullptr;
        EXPECT_EQ(preparation->control_page(), &exam->control());
        EXPECT_TRUE(QTest::qWaitFor([&] { return exam->control().mode() == "control"; }, 20000));
        return exam;
    }

    /// Runs this test's candidate process with `mode` and kills it once it says "ready"; the attempt's id.
    std::string run_killed_candidate(const char* mode)
    {
        const std::vector<std::string> lines = zedo::testing::run_killed_candidate(
            "PythonMockExamCrash.Candidate", {{CHILD_FOLDER, root.string()}, {CHILD_MODE, mode}});
        if (lines.empty() || lines.back() != "ready") {
            ADD_FAILURE() << "the candidate did not get ready: " << (lines.empty() ? "" : lines.back());
            return {};
        }
        for (const std::string& line : lines)
            if (line.rfind("attempt ", 0) == 0)
                return line.substr(8);
        return {};
    }

    /// 继续考试 on this home, the finish page of the finished hand-in and its way on to the result window; the
    /// stored attempt.
    Value continue_to_result(const std::string& attempt_id)
    {
        home->_handle_feature_action("继续考试", "模拟考试");
        EXPECT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::ExamFinishPage>() != nullptr; }, 120000))
            << "no finish page";
        if (auto* finish = shown_window<mock_exam::ExamFinishPage>())
            finish->exit_system();
        EXPECT_TRUE(
            QTest::qWaitFor([] { return shown_window<mock_exam::PythonScoreResultWindow>() != nullptr; }, 10000))
            << "no result window";
        const Value stored = *repository().load_attempt(attempt_id);
        if (auto* window = shown_window<mock_exam::PythonScoreResultWindow>())
            window->close();
        return stored;
    }
};

// The candidate process: an exam from 随机选题 with the slow (mode "hand-in") or the fast programs written; in
// mode "hand-in" it hands in and says "ready" while the hand-in scores, otherwise once the exam runs. Then it
// waits to be killed.
TEST_F(PythonMockExamCrash, Candidate)
{
    if (std::getenv(CHILD_FOLDER) == nullptr)
        GTEST_SKIP() << "run by the crash tests only";
    const bool hand_in = std::string(std::getenv(CHILD_MODE)) == "hand-in";
    mock_exam::PythonMockExam* exam = enter();
    ASSERT_NE(exam, nullptr);
    const std::string id = member_text(exam->config(), "_mock_exam_attempt_id");
    std::cout << "attempt " << id << std::endl;
    write_programs(hand_in ? SLOW_PROGRAM : FAST_PROGRAM);
    if (hand_in) {
        DialogAnswers dialogs;
        exam->request_submit(false);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return exam->coordinator() && exam->coordinator()->state() == "scoring"; }, 20000));
        ASSERT_EQ(member_text(*repository().load_attempt(id), "status"), "submitting");
    }
    std::cout << "ready" << std::endl;
    for (;;)
        QTest::qWait(1000);
}

TEST_F(PythonMockExamCrash, AHandInCutOffByAKilledProgramIsFinishedByContinue)
{
    if (std::getenv(CHILD_FOLDER) != nullptr)
        GTEST_SKIP() << "the candidate process runs only its own case";
    const std::string id = run_killed_candidate("hand-in");
    ASSERT_FALSE(id.empty());
    const Value cut_off = *repository().load_attempt(id);
    ASSERT_EQ(member_text(cut_off, "status"), "submitting");
    EXPECT_EQ(member_text(*cut_off.get("metadata"), "admission_no"), ADMISSION); // typed on the admission screen

    // A new exam is no way around the unfinished one: 随机选题 continues it too, so 继续考试 is taken here.
    write_programs(FAST_PROGRAM);
    const Value stored = continue_to_result(id);
    EXPECT_EQ(member_text(stored, "status"), "auto_submitted");
    const Value& result = *stored.get("result");
    // Every basic question's program prints its input in capitals: both points of each of the three.
    EXPECT_GE(mock_exam::member_number(result.get("operation_score")), 15.0) << base::json::dumps_canonical(result);
    EXPECT_EQ(result.get("operations")->items().size(), 6u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->isVisible(); }, 10000));
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(PythonMockExamCrash, AnAttemptWhoseDeadlinePassedWhileTheProgramWasClosedIsHandedIn)
{
    if (std::getenv(CHILD_FOLDER) != nullptr)
        GTEST_SKIP() << "the candidate process runs only its own case";
    const std::string id = run_killed_candidate("exam");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(member_text(*repository().load_attempt(id), "status"), "in_progress");
    repository().save_deadline(id, mock_exam::wall_clock_seconds() - 60); // the time ran out meanwhile

    const Value stored = continue_to_result(id);
    EXPECT_EQ(member_text(stored, "status"), "auto_submitted");
    EXPECT_EQ(member_text(*stored.get("metadata"), "admission_no"), ADMISSION);
    EXPECT_GE(mock_exam::member_number(stored.get("result")->get("operation_score")), 15.0);

    // Nothing is left to continue.
    home->_handle_feature_action("继续考试", "模拟考试");
    EXPECT_TRUE(boxes->saw("继续考试|当前没有可以继续的二级Python模拟考试。"));
}

} // namespace
} // namespace zedo::app
