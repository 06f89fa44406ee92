// A full office mock exam of subject 14 from the real home over a copy of the demo content: 随机选题, the
// admission number, the preparation page, the controller, the choice answers, the WPS Writer question answered
// with the demo's full answer, the hand-in through its dialogs and the result window with the scores of the
// real scorers. Then a candidate process is killed with SIGKILL in the middle of an exam and 继续考试 on a new
// home resumes the same attempt with its answers and its work.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <sys/wait.h>
#include <unistd.h>

#include "app/mock_exam_start.h"
#include "app/office_bank_loaders_start.h"
#include "base/file_read.h"
#include "internet_tools/bank_loaders.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/ui/operation_page.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/finish_page.h"
#include "mock_exam/ui/preparation_page.h"
#include "mock_exam/ui/result_dialog.h"
#include "mock_exam/ui/submission_dialogs.h"
#include "platform/environment.h"
#include "shell/home_configs.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_runtime.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/box_answers.h"
#include "support/hand_in_answers.h"
#include "support/home_exam_fixture.h"
#include "support/killed_candidate.h"
#include "support/offline_selector.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;
using mock_exam::member_text;

const fs::path DEMO = ZEDO_CONTENT_DEMO;
/// Set in the child process of the crash test: the folder of the parent's test, shared through the environment.
constexpr const char* CHILD_FOLDER = "ZEDO_OFFICE_EXAM_CHILD_FOLDER";
constexpr const char* ADMISSION = "2024000111";

using zedo::testing::shown_window;

using DialogAnswers = zedo::testing::HandInAnswers;

/// The keys of a choice question ("A", or "AC" for two), from a list of keys or a text.
std::string answer_key(const Value& correct)
{
    if (!correct.is_sequence())
        return mock_exam::config_text(correct);
    std::string keys;
    for (const Value& key : correct.items())
        keys += mock_exam::config_text(key);
    return keys;
}

class OfficeMockExam : public zedo::testing::HomeExamFixture {
protected:
    static void SetUpTestSuite() { copy_content(DEMO, CHILD_FOLDER); }

    void SetUp() override
    {
        choose_root(CHILD_FOLDER);
        ::setenv("LOCALAPPDATA", (root / "local").c_str(), 1);
        ::unsetenv("ZEDO_CANDIDATE_ROOT");
        internet_tools::register_bank_loaders(shell::bank_loader_table());
        register_office_bank_loaders(shell::bank_loader_table());
        register_mock_exam();
        selector = std::make_unique<shell::SubjectSelectorApp>(zedo::testing::offline_selector_setup(root / "app"));
        open_home();
        boxes.emplace();
    }

    void open_home(const std::string& code = "14")
    {
        const Value subject(base::Map{{"code", code}, {"name", code == "14" ? "一级计算机基础及WPS Office应用"
                                                                             : "一级计算机基础及MS Office应用"},
                                      {"level", "一级"}});
        home = shell::create_subject_home(
            selector.get(), shell::build_subject_runtime(subject, shell::home_config_for_subject(code), root / "app",
                                                         std::getenv(platform::kContentRootVariable)));
        home->show();
    }

    static mock_exam::ExamRepository repository() { return mock_exam::ExamRepository(); }

    /// From the home's button through the admission number and the preparation page to the controller.
    mock_exam::MockExamControlPage* enter(const std::string& button)
    {
        mock_exam::MockExamPreparationPage* preparation = zedo::testing::admit_from_home(*home, button, ADMISSION);
        if (preparation == nullptr)
            return nullptr;
        preparation->click_design(1050, 720); // the number is right
        preparation->click_design(840, 740);  // the rules were read
        preparation->click_design(950, 740);  // start
        mock_exam::MockExamControlPage* control = preparation->control_page();
        EXPECT_NE(control, nullptr);
        if (control != nullptr) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return control->mode() == "control"; }, 20000));
        }
        return control;
    }

    static Value stored_attempt(mock_exam::MockExamControlPage& control)
    {
        return *repository().load_attempt(member_text(control.config(), "_mock_exam_attempt_id"));
    }

    /// Clicks the controller's tab (0: choice, 1: file operations, 2: internet, 3: WPS Writer, ...).
    static void click_tab(mock_exam::MockExamControlPage& control, int tab)
    {
        const auto bounds = mock_exam::controller_tab_bounds(6, "wps").at(static_cast<std::size_t>(tab));
        control.click_controller((bounds.first + bounds.second) / 2.0, 20);
    }

    /// Answers the first `right` choice questions with their key and the rest with another option; the points
    /// that earns (a question with more than one key counts as wrong, as its single option is).
    static int answer_choices(mock_exam::MockExamControlPage& control, int right)
    {
        control.request_choice();
        mock_exam::ChoiceExamPage* page = control.choice_page();
        EXPECT_NE(page, nullptr);
        if (page == nullptr)
            return 0;
        std::map<std::string, std::string> keys;
        const Value attempt = stored_attempt(control);
        for (const Value& question : attempt.get("paper")->get("questions")->items())
            if (member_text(question, "section_code") == "choice")
                keys[member_text(question, "exam_id")] = answer_key(*question.get("payload")->get("correct_answers"));
        mock_exam::ChoiceSession& session = page->session();
        int points = 0;
        for (std::int64_t i = 0; i < session.item_count(); ++i) {
            const std::string key = keys.at(session.item_id(i));
            const bool single = key.size() == 1;
            const std::string chosen = i < right && single ? key : (key.substr(0, 1) == "A" ? "B" : "A");
            EXPECT_TRUE(session.choose(chosen));
            points += i < right && single ? 1 : 0;
            session.next();
        }
        page->finish_choice_section();
        EXPECT_EQ(control.mode(), "control");
        return points;
    }

    /// Opens the WPS Writer question and saves the demo's full answer as the candidate's document.
    static mock_exam::WpsOperationExamPage* answer_word_question(mock_exam::MockExamControlPage& control)
    {
        click_tab(control, 3);
        auto* operation = control.findChild<mock_exam::WpsOperationExamPage*>();
        EXPECT_NE(operation, nullptr);
        if (operation == nullptr)
            return nullptr;
        const Value& item = operation->current_item();
        EXPECT_EQ(member_text(item, "section_code"), "wps_word");
        const Value& record = *item.get("payload");
        const std::string document = member_text(record, "candidate_document");
        const fs::path folder = operation->candidate_folder();
        EXPECT_TRUE(fs::exists(folder / document)) << folder; // the material was prepared
        testing::copy_over(DEMO / member_text(record, "full_answer_dir") / document, folder / document);
        return operation;
    }
};

TEST_F(OfficeMockExam, AFullExamFromTheHomeIsScoredIntoTheResultWindow)
{
    if (std::getenv(CHILD_FOLDER) != nullptr)
        GTEST_SKIP() << "the crash test's child runs only its own case";
    mock_exam::MockExamControlPage* control = enter("随机选题");
    ASSERT_NE(control, nullptr);
    const Value started = stored_attempt(*control);
    EXPECT_EQ(member_text(*started.get("metadata"), "admission_no"), ADMISSION);
    ASSERT_EQ(started.get("question_ids")->items().size(), 25u);
    for (const char* section : {"basic_operation", "web", "wps_word", "wps_sheet", "wps_presentation"}) {
        bool drawn = false;
        for (const Value& question : started.get("paper")->get("questions")->items())
            drawn = drawn || (member_text(question, "section_code") == section && member_text(question, "status") == "ready");
        EXPECT_TRUE(drawn) << section;
    }

    const int choice_points = answer_choices(*control, 18);
    mock_exam::WpsOperationExamPage* operation = answer_word_question(*control);
    ASSERT_NE(operation, nullptr);

    // The strip's hand-in: the untouched questions are reported, then the answer card is confirmed.
    DialogAnswers dialogs;
    operation->click_strip(1850);
    ASSERT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::ExamFinishPage>() != nullptr; }, 120000));
    EXPECT_NE(std::find(dialogs.seen.begin(), dialogs.seen.end(), "confirm"), dialogs.seen.end());
    shown_window<mock_exam::ExamFinishPage>()->exit_system();
    ASSERT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::WpsScoreResultWindow>() != nullptr; }, 10000));

    const Value stored = *repository().load_attempt(member_text(started, "id"));
    EXPECT_EQ(member_text(stored, "status"), "submitted");
    // The ended hand-in took its lock file with it.
    std::error_code none;
    EXPECT_TRUE(fs::is_empty(repository().path().string() + ".hand-in", none)) << none.message();
    const Value& result = *stored.get("result");
        EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("choice_score")), choice_points);
    EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("operation_score")), 25); // only the Writer answer
    EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("total_score")), choice_points + 25);
    auto* window = shown_window<mock_exam::WpsScoreResultWindow>();
    EXPECT_NE(window->header_text().toStdString().find(std::to_string(choice_points + 25)), std::string::npos)
        << window->header_text().toStdString();
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->isVisible(); }, 20000));
}

TEST_F(OfficeMockExam, TheHomeOfSubject15DrawsItsPaperFromTheDemoBanks)
{
    if (std::getenv(CHILD_FOLDER) != nullptr)
        GTEST_SKIP() << "the crash test's child runs only its own case";
    delete home;
    open_home("15");
    mock_exam::MockExamControlPage* control = enter("随机选题");
    ASSERT_NE(control, nullptr);
    std::map<std::string, std::string> status;
    const Value attempt = stored_attempt(*control);
    for (const Value& question : attempt.get("paper")->get("questions")->items())
        status[member_text(question, "section_code")] = member_text(question, "status");
    EXPECT_EQ(status, (std::map<std::string, std::string>{{"choice", "ready"},
                                                          {"basic_operation", "ready"},
                                                          {"web", "ready"},
                                                          {"ms_word", "ready"},
                                                          {"ms_excel", "pending"},
                                                          {"ms_powerpoint", "pending"}}));
    control->close_to_home();
}

// The crash test's child: starts an exam from its home, answers the choices, saves the Writer answer and says
// "ready"; then it waits to be killed.
TEST_F(OfficeMockExam, CrashChild)
{
    if (std::getenv(CHILD_FOLDER) == nullptr)
        GTEST_SKIP() << "run by the crash test only";
    mock_exam::MockExamControlPage* control = enter("随机选题");
    ASSERT_NE(control, nullptr);
    std::cout << "attempt " << member_text(control->config(), "_mock_exam_attempt_id") << std::endl;
    std::cout << "points " << answer_choices(*control, 12) << std::endl;
    ASSERT_NE(answer_word_question(*control), nullptr);
    std::cout << "ready" << std::endl;
    for (;;)
        QTest::qWait(1000);
}

TEST_F(OfficeMockExam, ContinueAfterAKilledExamResumesTheSameAttempt)
{
    if (std::getenv(CHILD_FOLDER) != nullptr)
        GTEST_SKIP() << "the crash test's child runs only its own case";
    const std::vector<std::string> lines =
        zedo::testing::run_killed_candidate("OfficeMockExam.CrashChild", {{CHILD_FOLDER, root.string()}});
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "ready") << lines.back();
    std::string attempt_id;
    int points = -1;
    for (const std::string& line : lines) {
        if (line.rfind("attempt ", 0) == 0)
            attempt_id = line.substr(8);
        else if (line.rfind("points ", 0) == 0)
            points = std::stoi(line.substr(7));
    }
    ASSERT_FALSE(attempt_id.empty());

    // A new exam is refused while the attempt is open; 继续考试 takes the candidate back into it.
    home->_handle_feature_action("随机选题", "模拟考试");
    EXPECT_TRUE(boxes->saw("模拟考试|检测到未完成的一级WPS模拟考试，请先使用“继续考试”完成或处理该存档。"));
    EXPECT_EQ(shown_window<mock_exam::MockExamFullscreenImagePage>(), nullptr);
    mock_exam::MockExamControlPage* control = enter("继续考试");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(member_text(control->config(), "_mock_exam_attempt_id"), attempt_id);
    const Value attempt = stored_attempt(*control);
    EXPECT_EQ(member_text(*attempt.get("metadata"), "admission_no"), ADMISSION);
    EXPECT_EQ(repository().load_answers(attempt_id).as_map().size(), 20u);

    // The saved Writer answer is still there and scores its full points at hand-in.
    click_tab(*control, 3);
    auto* operation = control->findChild<mock_exam::WpsOperationExamPage*>();
    ASSERT_NE(operation, nullptr);
    const Value& record = *operation->current_item().get("payload");
    const fs::path document = operation->candidate_folder() / member_text(record, "candidate_document");
    EXPECT_EQ(base::read_file_limited(document, 1 << 20),
              base::read_file_limited(DEMO / member_text(record, "full_answer_dir") / member_text(record, "candidate_document"), 1 << 20));
    DialogAnswers dialogs;
    operation->click_strip(1850);
    ASSERT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::ExamFinishPage>() != nullptr; }, 120000));
    const Value result = *repository().load_attempt(attempt_id)->get("result");
    EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("choice_score")), points);
    EXPECT_DOUBLE_EQ(mock_exam::member_number(result.get("operation_score")), 25);
    shown_window<mock_exam::ExamFinishPage>()->exit_system();
    ASSERT_TRUE(QTest::qWaitFor([] { return shown_window<mock_exam::WpsScoreResultWindow>() != nullptr; }, 10000));
    shown_window<mock_exam::WpsScoreResultWindow>()->close();
}

} // namespace
} // namespace zedo::app
