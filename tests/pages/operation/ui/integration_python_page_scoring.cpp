// The Python page scoring its current question with a real interpreter (a 3.5 stand-in around python3): the
// rules file of the question, the worker, the learning record and the score report.

// The learning hooks first: their header uses a name that the toolkit's headers turn into a macro.
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"

#include <QLabel>
#include <QListWidget>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

#include "page_fixture.h"
#include "support/modal_answers.h"
#include "support/python_standin.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/scoring_run.h"

namespace zedo::pages::testing {
namespace {

using zedo::testing::ModalAnswers;

constexpr const char* ACCOUNT = "13800138000";

/// The learning outbox lives in a data folder of the test's own.
class DataFolder : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("LOCALAPPDATA", m_dir.path().c_str(), 1); }

private:
    zedo::testing::TempDir m_dir;
};
[[maybe_unused]] ::testing::Environment* const g_data = ::testing::AddGlobalTestEnvironment(new DataFolder);

/// Whether a label of the report shows exactly that text.
bool shows_label(const QWidget* report, const std::string& text)
{
    for (const QLabel* label : report->findChildren<QLabel*>()) {
        if (label->text().toStdString() == text)
            return true;
    }
    return false;
}

constexpr const char* RULES = R"({"points": [
    {"point_id": 1, "score": 2, "description": "读取输入", "target_file": "PY102.py", "conditions": ["input"]},
    {"point_id": 2, "score": 3, "description": "输出大写", "target_file": "PY102.py", "condition_type": "代码验证题",
     "stdin": "abc", "conditions": ["ABC"]},
    {"point_id": 3, "score": 1, "description": "依赖输出", "target_file": "PY102.py", "relation_mode": "并联关系",
     "depends_on": 2, "conditions": ["print"]}]})";

class PythonPageScoringTest : public OperationPageTest {
protected:
    void SetUp() override
    {
        if (zedo::testing::system_python3().empty())
            GTEST_SKIP() << "python3 is not installed";
        python = zedo::testing::write_python_standin(dir / "python35").string();
        settings.env = env_of({{"ZEDO_STUDENT_PYTHON", python}});
        settings.user_phone = ACCOUNT;
        services::_set_learning_runtime_enabled(true);
        use_three_basic_questions();
        write_file(content_root() / "assets/scoring/python_2/basic_operation/20054/scoring.json", RULES);
    }
    void TearDown() override { services::_set_learning_runtime_enabled(false); }

    /// Scores the current question and waits for its report.
    subjects::PythonScoreReport* score_and_wait(const std::function<void()>& meanwhile = {})
    {
        page->_open_scoring_result_window();
        if (meanwhile)
            meanwhile();
        // A real interpreter runs the rules: a minute, for a loaded machine under the sanitizers.
        zedo::testing::wait_until([this] { return page->score_report() != nullptr; }, 60000);
        return page->score_report();
    }

    /// The score events recorded for the account, oldest first.
    static std::vector<base::Value> score_events()
    {
        std::vector<base::Value> events;
        for (const base::Value& record : services::default_outbox()->pending(ACCOUNT, 500)) {
            if (record.get("event_type")->as_text() == "score")
                events.push_back(record);
        }
        return events;
    }

    std::string python;
};

TEST_F(PythonPageScoringTest, ScoresTheQuestionShownWhenScoringStarted)
{
    write_file(candidate_folder() / "PY102.py", "s = input()\nprint(s.upper())\n");
    // Question 2 brings no materials, so moving to it leaves the student's folder alone.
    fs::remove_all(content_root() / "assets/basic_operation/20055");
    open();
    const std::size_t events_before = score_events().size();
    // The student moves on while the worker runs: everything still belongs to question 1.
    subjects::PythonScoreReport* report = score_and_wait([this] { page->_next_question(); });
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(shows_label(report, "6"));
    EXPECT_TRUE(shows_label(report, "/ 6 分"));
    EXPECT_TRUE(shows_label(report, "二级Python · 基本操作题 · 第 1 题"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // the report lays itself out
    EXPECT_TRUE(zedo::testing::save_screenshot(report->window(), "python_score_report.png"));
    // The report's window (1180x760 on this 1280x1000 screen) is centred on its screen, its 关闭 on the screen.
    const QRect screen = report->window()->screen()->geometry();
    const QRect shown = report->window()->geometry();
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 4);
    EXPECT_LE(std::abs(shown.center().y() - screen.center().y()), 4);
    const std::vector<base::Value> events = score_events();
    ASSERT_EQ(events.size(), events_before + 1);
    const base::Value& row = events.back().get("questions")->items().at(0);
    EXPECT_EQ(row.get("id")->as_text(), "basic_operation:20054");
    EXPECT_EQ(row.get("correct")->as_bool(), true);
}

TEST_F(PythonPageScoringTest, AParallelPointFallsWithItsDependency)
{
    write_file(candidate_folder() / "PY102.py", "s = input()\nprint(s.lower())\n");
    open();
    subjects::PythonScoreReport* report = score_and_wait();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(shows_label(report, "2"));
    report->filter_points("review");
    EXPECT_EQ(report->visible_indices(), (std::vector<std::size_t>{1, 2}));
    report->select_point(2);
    EXPECT_NE(report->candidate_text().find("并联依赖 2 未得分，本评分点自动不得分。"), std::string::npos)
        << report->candidate_text();
    EXPECT_EQ(score_events().back().get("questions")->items().at(0).get("correct")->as_bool(), false);
}

TEST_F(PythonPageScoringTest, ClosingTheScoringWindowEndsTheRunningProgram)
{
    write_file(content_root() / "assets/scoring/python_2/basic_operation/20054/scoring.json", R"({"points": [
        {"point_id": 1, "score": 1, "target_file": "PY102.py", "condition_type": "代码验证题", "conditions": ["x"]}]})");
    write_file(candidate_folder() / "PY102.py", "import time\nopen('started.txt', 'w').write('on')\ntime.sleep(2)\n"
                                                "open('late.txt', 'w').write('ran on')\nprint('x')\n");
    open();
    page->_open_scoring_result_window();
    ASSERT_NE(page->scoring_run()->dialog(), nullptr);
    // Closed once the program runs; then longer than the program's own 2 s passes before the check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(candidate_folder() / "started.txt"); }, 20000));
    page->scoring_run()->dialog()->close();
    QElapsedTimer since_close;
    since_close.start();
    // A window twice the program's own time: its late file must not appear within it.
    const bool wrote_late = QTest::qWaitFor([&] { return fs::exists(candidate_folder() / "late.txt"); }, 4000);
    EXPECT_FALSE(wrote_late) << "the program ran on for " << since_close.elapsed() << " ms after the close";
    EXPECT_EQ(page->score_report(), nullptr);
}

TEST_F(PythonPageScoringTest, AQuestionWithoutRulesOpensNoDialog)
{
    open();
    page->_next_question();
    ModalAnswers boxes;
    page->_open_scoring_result_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 10000));
    EXPECT_EQ(boxes.last_box(), "暂无评分配置|当前题目尚未配置评分规则，请先在【评分规则工坊】中配置。");
    EXPECT_TRUE(page->scoring_run() == nullptr || page->scoring_run()->dialog() == nullptr);
}

TEST_F(PythonPageScoringTest, UnreadableRulesShowTheirErrorFirst)
{
    write_file(content_root() / "assets/scoring/python_2/basic_operation/20054/scoring.json", "{broken");
    open();
    ModalAnswers boxes;
    page->_open_scoring_result_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.boxes.size() >= 2; }, 10000));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[0].starts_with("评分配置错误|评分配置文件无法读取：")) << boxes.boxes[0];
    EXPECT_TRUE(boxes.boxes[1].starts_with("暂无评分配置|"));
}

TEST_F(PythonPageScoringTest, ToolboxStartsIdleOfTheStudentsInterpreter)
{
    open();
    page->_open_python_toolbox_menu(page->side_action_button("工具箱"));
    QPointer<QWidget> popup = page->toolbox_popup();
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(popup->size(), QSize(164, 37));
    auto* entry = popup->findChild<QPushButton*>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), "Python IDLE 3.5");
    entry->click(); // closes the pop-up and starts IDLE
    QApplication::processEvents();
    EXPECT_TRUE(popup.isNull() || !popup->isVisible());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{python, "-m", "idlelib"}));
    delete page.data();

    settings.env = env_of({});
    open();
    ModalAnswers boxes;
    page->_launch_python_idle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 10000));
    EXPECT_EQ(boxes.last_box(), "无法启动 Python IDLE 3.5|未找到考试指定的 Python 3.5.3，请先安装或配置运行环境。");
}

} // namespace
} // namespace zedo::pages::testing
