// The mock exam from the subject home, offscreen: one unfinished exam per user and subject, a new exam with
// an assembled paper through the entry window, continuing an attempt (a running hand-in blocks it until its
// claim is stale), the automatic hand-in of an attempt whose time is up, the Office paper selection, and the
// Python exam: refused until it registers, continued straight into its controller, entered through the
// admission screen with the server's template.

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

#include "base/json.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/exam_windows_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/ui/paper_selection.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/ui/paper_selection.h"
#include "mock_exam/python/ui/result.h"
#include "mock_exam/python_bank_fixture.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/exam_launch.h"
#include "mock_exam/ui/home_exam_start.h"
#include "support/box_answers.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Scores 10 of 10 for any attempt, so a hand-in can be graded without Office documents.
struct FullPoints : OfficeOperationSession {
    Value score() override { return Value(base::Map{{"score", 10}, {"max_score", 10}}); }
};

// Gives out a pointer to its own runtime, so a test can replace `runtime` and the next action sees
// the new one. The pointer is good only while this object lives.
struct Home : shell::SubjectRuntimeHolder {
    shell::SubjectRuntimeContext runtime;
    const shell::SubjectRuntimeContext* subject_runtime() const override { return &runtime; }
};

// Sets up a home window, a repository in a temporary folder and a clock the tests move by hand.
// The order of the members matters: `windows` is built first and destroyed last, and `dir` and
// `clock` must exist before `repo` is built from them.
class HomeExamStart : public ::testing::Test {
protected:
    const testing::RegisteredExamWindows windows;
    zedo::testing::TempDir dir;
    // Starts at the real time and then moves only when a test adds seconds to it.
    double clock = wall_clock_seconds();
    std::shared_ptr<const ExamRepository> repo =
        std::make_shared<const ExamRepository>(testing::quiet_repository(dir.path(), clock));
    // The attempts are stored under the key that user_key_from_user makes from this map, so saving
    // and continuing must use the same user.
    const Value user{base::Map{{"phone", "13500000000"}}};
    QWidget window;
    Home home;
    // Papers are drawn from this configuration, and SetUp makes the catalogue block from it too,
    // so both have the same sections.
    Value config = testing::office_config("14");

    void SetUp() override
    {
        // The subject's catalogue block: the fixture's sections, drawn from banks outside the catalogue.
        Value block = config;
        // The block is switched on only here; the drawing configuration is used as the fixture
        // gives it.
        block.as_map().set("enabled", true);
        for (Value& section : block.as_map().find("sections")->items())
        {
            section.as_map().set("external_bank", true);
            section.as_map().set("question_bank", "external");
            section.as_map().set("bank_key", "questions");
        }
        // The block is found through the subject's code, so "14" has to be the same here and in
        // the runtime's subject.
        const Value catalog(base::Map{{"subjects", Value::list({Value(base::Map{{"code", "14"}, {"mock_exam", block}})})}});
        home.runtime = runtime_over(Value(base::Map{{"code", "14"}, {"name", "一级计算机基础及WPS Office应用"}}), catalog);
        // The window is shown so that the tests can tell whether an exam hides it and brings it
        // back.
        window.show();
    }

    /// A subject runtime over `catalog` with the content root `dir/content` and no banks of its own.
    shell::SubjectRuntimeContext runtime_over(const Value& subject, const Value& catalog)
    {
        // The loader takes the catalogue by value, so it does not depend on the caller's object.
        // Whatever it is asked for, it returns the same catalogue with empty banks.
        return shell::build_subject_runtime(
            subject, base::json::parse(R"({"feature_groups": []})"), dir.path(), dir / "content",
            [catalog](std::string_view, const fs::path& root) {
                return Value(base::Map{{"content_root", root.string()},
                                       {"catalog", catalog},
                                       {"choice_bank", Value::map()},
                                       {"operation_banks", Value::map()},
                                       {"chapter_banks", Value::map()}});
            });
    }

    HomeExamContext context()
    {
        // Built anew for each action, so it picks up a runtime the test has replaced in the
        // meantime.
        HomeExamContext result;
        result.home = &window;
        result.runtime = &home;
        result.subject = home.runtime.subject;
        result.user = user;
        result.launch.repository = repo;
        // Reads the fixture's clock at the time of the call, so a jump made after the context was
        // built still counts.
        result.launch.now = [this] { return clock; };
        result.launch.hooks.office_sessions = [](const Value&, const fs::path&) { return std::make_shared<FullPoints>(); };
        // The configuration comes back unchanged; the Python fixture replaces this to imitate a
        // server.
        result.resolve = [](const Value& c, const std::string&) { return c; }; // no server here
        return result;
    }

    Value paper(const char* strategy = "custom")
    {
        // The fixed seed gives the same paper on each run. The strategy is then overwritten,
        // because it decides the look of the entry: "custom" leads to "default" and "random" to
        // "reference_random".
        Value drawn = draw_wps_mock_exam(config, seeded_random(6), testing::loaders());
        drawn.as_map().set("strategy", strategy);
        return drawn;
    }

    // Stores an unfinished attempt and returns its id. The repository hands back an active attempt
    // of the same user and subject if there is one, so a test that needs a second attempt must
    // first end the one before it.
    std::string saved_attempt(const Value& frozen, double seconds = 3600)
    {
        std::vector<std::string> ids;
        for (const Value& id : frozen.get("question_ids")->items())
            ids.push_back(id.as_text());
        // The admission number goes in as metadata, so a test can see whether continuing takes it
        // from the stored attempt.
        const auto [attempt, resumed] = repo->get_or_create_active(user_key_from_user(user), "14", seconds, ids, frozen,
                                                                   Value(base::Map{{"admission_no", "778899"}}));
        return attempt.get("id")->as_text();
    }

    static MockExamFullscreenImagePage* entry_window()
    {
        // Closed pages may still be among the top-level widgets, so only a visible one counts. The
        // result is null when no entry is open, which some tests check for.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* page = qobject_cast<MockExamFullscreenImagePage*>(widget); page && page->isVisible())
                return page;
        return nullptr;
    }
};

TEST_F(HomeExamStart, ANewExamWithAnAssembledPaperThenTheBlock)
{
    {
        // Collects the message boxes as "title|text" while it lives; its scope ends before the
        // second half starts a collection of its own.
        zedo::testing::BoxAnswers boxes;
        const MockExamOpenResult result = open_new_mock_exam(context(), paper());
        EXPECT_TRUE(result.opened) << result.message;
        EXPECT_TRUE(boxes.boxes.empty());
    }
    MockExamFullscreenImagePage* entry = entry_window();
    ASSERT_TRUE(entry);
    // The home hides while the entry is open and returns when the entry is closed.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(member_text(entry->config(), "_mock_exam_visual_profile"), "default"); // assembled: the own look
    EXPECT_EQ(member_text(entry->config(), "_subject_content_root"), (dir / "content").string());
    entry->close_to_home();
    EXPECT_TRUE(window.isVisible());

    // From here an unfinished attempt exists, so a new Office exam is refused with a message and
    // the home stays visible.
    saved_attempt(paper());
    zedo::testing::BoxAnswers boxes;
    EXPECT_FALSE(open_new_mock_exam(context()).opened);
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{
                               "模拟考试|检测到未完成的一级WPS模拟考试，请先使用“继续考试”完成或处理该存档。"});
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HomeExamStart, ContinueWaitsForARunningHandInAndResumesThroughTheEntry)
{
    {
        zedo::testing::BoxAnswers boxes;
        EXPECT_FALSE(continue_wps_mock_exam(context()));
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{"继续考试|当前没有可以继续的一级WPS模拟考试。"});
    }
    const std::string id = saved_attempt(paper("random"));
    // Reserves the attempt for a hand-in, as a running one would do.
    ASSERT_TRUE(repo->claim_submission(id));
    // At 59 minutes the claim still counts as running, so continuing only tells the student to
    // wait.
    clock += 59 * 60;
    {
        zedo::testing::BoxAnswers boxes;
        EXPECT_FALSE(continue_wps_mock_exam(context()));
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{"继续考试|考试正在交卷评分，请稍后查看结果。"});
    }
    // Past the stale age the claim is released; the deadline has not passed yet (the attempt has 61 min).
    Value longer = paper("random");
    clock += 2 * 60;
    // Ends the first attempt; otherwise the next call would return it instead of making one with
    // the longer time.
    repo->mark_status(id, "superseded");
    // The longer time keeps the two limits apart. The new attempt has 120 minutes, and the jump of
    // 61 minutes below makes its claim stale while 59 minutes are left. With the usual 60 minutes
    // the time would be up as well, and the attempt would be handed in instead of continued.
    const std::string fresh = saved_attempt(longer, 7200);
    ASSERT_TRUE(repo->claim_submission(fresh));
    clock += 61 * 60;
    EXPECT_TRUE(continue_wps_mock_exam(context()));
    MockExamFullscreenImagePage* entry = entry_window();
    ASSERT_TRUE(entry);
    EXPECT_EQ(member_text(entry->config(), "_mock_exam_resume_attempt_id"), fresh);
    // The number stored with the attempt is used again, not a new one.
    EXPECT_EQ(member_text(entry->config(), "_mock_exam_admission_no"), "778899");
    EXPECT_EQ(member_text(entry->config(), "_mock_exam_visual_profile"), "reference_random");
    // The stale claim has been given back, so the attempt is open for answers again.
    EXPECT_EQ(member_text(*repo->load_attempt(fresh), "status"), "in_progress");
    entry->close_to_home();
}

TEST_F(HomeExamStart, AnAttemptWhoseTimeIsUpIsHandedInFromTheHome)
{
    // The time ran out, or a reservation that no running hand-in holds: its program ended in the hand-in.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases{
        {"time up", [this](const std::string&) { clock += 3601; }},
        {"hand-in left", [this](const std::string& id) { repo->mark_status(id, "submitting"); }},
    };
    // The first case moves the clock one second past the 3600 the attempt has. The second sets the
    // status without claiming the attempt, so no hand-in holds it. Each case ends its attempt,
    // which lets the next one store a new one.
    for (const auto& [name, make] : cases) {
        const std::string id = saved_attempt(paper());
        make(id);
        zedo::testing::BoxAnswers boxes;
        // False means that no exam was opened; the hand-in itself has succeeded, as the stored
        // status shows.
        EXPECT_FALSE(continue_wps_mock_exam(context())) << name;
        // Taking front() of an empty list is no problem here, since the message is put together
        // only when the check fails.
        EXPECT_TRUE(boxes.boxes.empty()) << name << ": " << boxes.boxes.front();
        const Value stored = *repo->load_attempt(id);
        EXPECT_EQ(member_text(stored, "status"), "auto_submitted") << name;
        // The points for the operations come from the FullPoints sessions, so a score above zero
        // shows that the grading really ran.
        EXPECT_GT(stored.get("result")->get("operation_score")->as_float(), 0.0) << name;
        EXPECT_EQ(entry_window(), nullptr) << name;
        bool shown = false;
        // The result window is closed once found, so that the next case cannot mistake it for its
        // own.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<WpsMockResultDialog*>(widget) && widget->isVisible()) {
                shown = true;
                widget->close();
            }
        EXPECT_TRUE(shown) << name;
    }
}

// A subject without a mock-exam block: the selection says so in the student's words instead of going on with an
// empty block, whose check spoke of another subject's "section contract" in English.
TEST_F(HomeExamStart, TheSelectionOfASubjectWithoutAnExamSaysSo)
{
    for (const char* code : {"14", "15"}) {
        // The subject is in the catalogue, but its entry has no "mock_exam" block.
        const Value catalog(base::Map{{"subjects", Value::list({Value(base::Map{{"code", code}})})}});
        // The runtime is replaced before context() is called, because the context copies the
        // subject out of it.
        home.runtime = runtime_over(Value(base::Map{{"code", code}, {"name", "一级计算机基础"}}), catalog);
        zedo::testing::BoxAnswers boxes;
        run_home_mock_action(context(), shell::MockAction::wps_custom);
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{"模拟考试|当前科目尚未配置模拟考试。"}) << code;
        // The message must come instead of the selection dialog, not together with it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<WpsPaperSelectionDialog*>(widget) && widget->isVisible()) << code;
    }
}

TEST_F(HomeExamStart, OfficeSelectionBuildsThePaperOfTheChosenSets)
{
    std::optional<Value> chosen;
    WpsPaperSelectionDialog dialog(&window, config, [&](const Value& built, const Value&) { chosen = built; },
                                   testing::loaders());
    // The dialog lives on the stack, so Qt must not delete it when it closes. The same holds for
    // the Python dialog below.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.open_modal();
    ASSERT_TRUE(dialog.title_label());
    const QPoint before = dialog.pos();
    // The drag goes from (5, 5) to (45, 25), so the dialog must move by exactly (40, 20). The move
    // event is built by hand to state that the left button is held during it.
    QTest::mousePress(dialog.title_label(), Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent drag(QEvent::MouseMove, QPointF(45, 25), dialog.title_label()->mapToGlobal(QPointF(45, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.title_label(), &drag); // dragging the title text moves the dialog
    QTest::mouseRelease(dialog.title_label(), Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_EQ(dialog.pos(), before + QPoint(40, 20));
    ASSERT_TRUE(dialog.combo("choice"));
    EXPECT_EQ(dialog.combo("choice")->itemText(0).toStdString(), "第1套");
    const int sets = dialog.combo("choice")->count();
    // Choosing the last set instead of the preselected one makes the dialog work with a choice of
    // the student's.
    dialog.combo("choice")->setCurrentIndex(sets - 1);
    dialog.confirm();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(member_text(*chosen, "strategy"), "custom");
    EXPECT_FALSE(dialog.isVisible());
    // The set number is read out of the label, and a label without one throws instead of giving a
    // default.
    EXPECT_EQ(set_number_of("第12套"), 12);
    EXPECT_THROW(set_number_of("无可用试题"), base::ValueError);
    // An empty configuration still gives the six standard rows.
    EXPECT_EQ(wps_selection_rows(Value::map()).size(), 6u);
    EXPECT_EQ(wps_selection_rows(Value::map())[2].label, "上网");
}

TEST_F(HomeExamStart, PythonSelectionRowsAndTheFirstSets)
{
    // A null configuration gives the standard exam, which the rows and the rebuilt paper below
    // both use.
    const Value standard = python_exam_config(Value());
    const auto rows = python_selection_rows(Value::map(), standard);
    EXPECT_EQ(rows.front().label, "1、选择题（共40小题）");
    // Headings only title a group and have no sets to choose from, so they are left out of the
    // count.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const SelectionRow& row) { return !row.heading; }), 13);
    EXPECT_EQ(rows[1].label, "（1）计算机系统（共2小题）");

    std::optional<PythonPaperDraw> chosen;
    CustomPaperSelectionDialog dialog(&window, testing::python_catalog(2, 6, 2, 2),
                                      [&](const PythonPaperDraw& draw, const Value&) { chosen = draw; });
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.open_modal();
    ASSERT_TRUE(dialog.combo("choice:计算机系统"));
    dialog.confirm();
    ASSERT_TRUE(chosen);
    // Building a paper from the same selections over an equal catalogue gives the same questions
    // in the same order, so the dialog adds no chance of its own.
    EXPECT_EQ(chosen->question_ids, build_custom_paper(testing::python_catalog(2, 6, 2, 2), dialog.selections(),
                                                       standard).question_ids);
    // The heading counts 40 choice questions, which leaves 6 for the other sections.
    EXPECT_EQ(chosen->question_ids.size(), 46u);
}

// Subject 66's home over the fixture's Python bank, with the exam starter recording what it is asked to start.
class PythonHomeExamStart : public HomeExamStart {
protected:
    Home python_home;
    Value catalog = testing::python_catalog();
    // The settings passed to the exam starter, one entry for each start.
    std::vector<Value> started;
    // The subject codes the server's template was asked for, in order, so a test can also see a
    // second request.
    std::vector<std::string> resolved;

    void SetUp() override
    {
        // The base class comes first: it shows the window and sets up what context() reads.
        HomeExamStart::SetUp();
        Value block = python_exam_config(Value());
        block.as_map().set("enabled", true);
        // Pairs each section's code with the catalogue key of its questions. The lookup uses at(),
        // so a section without an entry here throws in the set-up instead of running with an empty
        // bank.
        const std::map<std::string, std::string> banks{{"choice", "choice_questions"},
                                                       {"basic_operation", "basic_operation_questions"},
                                                       {"simple_application", "simple_application_questions"},
                                                       {"comprehensive_application", "comprehensive_application_questions"}};
        for (Value& section : block.as_map().find("sections")->items()) {
            section.as_map().set("question_bank", "python_question_bank");
            section.as_map().set("bank_key", banks.at(member_text(section, "code")));
        }
        // The subjects go into the catalogue that already holds the questions, so one value serves
        // as both.
        catalog.as_map().set("subjects", Value::list({Value(base::Map{{"code", "66"}, {"mock_exam", block}})}));
        python_home.runtime = runtime_over(Value(base::Map{{"code", "66"}, {"name", "二级Python语言程序设计"}}), catalog);
        // The starter is registered for the whole program and captures this fixture. It returns
        // null after recording, so no exam page opens, and the home still counts that as a started
        // exam.
        set_python_exam_starter([this](QWidget*, const Value&, const Value& subject, const Value& given,
                                       const ExamLaunch&) -> MockExamControlPage* {
            EXPECT_EQ(member_text(subject, "code"), "66");
            started.push_back(given);
            return nullptr;
        });
    }

    // The starter points into the fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { set_python_exam_starter({}); }

    HomeExamContext python_context()
    {
        // Keeps the clock, user and repository of the base context and exchanges only the runtime,
        // the subject and the resolver.
        HomeExamContext result = context();
        result.runtime = &python_home;
        result.subject = python_home.runtime.subject;
        result.resolve = [this](const Value& c, const std::string& code) {
            resolved.push_back(code);
            Value merged = c;
            // A length the tests can recognise: finding 100 in an entry's settings shows that they
            // went through this resolver.
            merged.as_map().set("duration_minutes", 100); // the server's length
            return merged;
        };
        return result;
    }

    std::string saved_python_attempt()
    {
        // Drawn with a fixed seed and frozen as a "random" paper, which is why continuing it shows
        // the "reference_random" look. No metadata is stored with it, so the attempt has no
        // admission number of its own.
        const PythonPaperDraw draw = draw_mock_exam(catalog, seeded_random(3));
        const Value paper =
            build_python_paper_snapshot(catalog, draw.question_ids, "random", clock, dir / "content", Value());
        return repo->get_or_create_active(user_key_from_user(user), "66", 3600, draw.question_ids, paper)
            .first.get("id")
            ->as_text();
    }
};

TEST_F(PythonHomeExamStart, NothingToContinueAndTheKindRefusedUntilItsExamRegisters)
{
    zedo::testing::BoxAnswers boxes;
    // With a starter registered the home looks for an attempt and finds none. After the starter is
    // removed the same action says that the exam is not open, so a missing starter is reported
    // before any attempt is looked for.
    EXPECT_FALSE(run_home_mock_action(python_context(), shell::MockAction::python_resume));
    set_python_exam_starter({});
    EXPECT_FALSE(run_home_mock_action(python_context(), shell::MockAction::python_resume));
    EXPECT_FALSE(run_home_mock_action(python_context(), shell::MockAction::python_custom));
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"继续考试|当前没有可以继续的二级Python模拟考试。",
                                                     "继续考试|二级Python模拟考试暂未开放。",
                                                     "模拟考试|二级Python模拟考试暂未开放。"}));
    EXPECT_TRUE(started.empty());
}

TEST_F(PythonHomeExamStart, ContinueOpensTheControllerOfTheAttemptWithItsKeys)
{
    const std::string id = saved_python_attempt();
    // Read before continuing, so the check below shows that the deadline is carried over and not
    // counted anew.
    const double deadline = member_number(repo->load_attempt(id)->get("deadline_at"));
    zedo::testing::BoxAnswers boxes;
    EXPECT_TRUE(run_home_mock_action(python_context(), shell::MockAction::python_resume));
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(started.size(), 1u);
    const Value& keys = started.front();
    EXPECT_EQ(member_text(keys, "_mock_exam_resume_attempt_id"), id);
    EXPECT_EQ(member_text(keys, "_mock_exam_attempt_id"), id);
    // The attempt was saved without an admission number, so this one is the default for Python.
    EXPECT_EQ(member_text(keys, "_mock_exam_admission_no"), "1163386350592016");
    EXPECT_EQ(member_text(keys, "_mock_exam_visual_profile"), "reference_random");
    EXPECT_DOUBLE_EQ(member_number(keys.get("_mock_exam_deadline_at")), deadline);
    EXPECT_EQ(member_text(keys, "_subject_content_root"), (dir / "content").string());
    // False for an attempt that simply goes on; it is true only when the exam has to complete a
    // hand-in that was left behind.
    EXPECT_FALSE(member_flag(keys, "_mock_exam_finish_hand_in"));
    EXPECT_FALSE(window.isVisible());

    // A new exam while the attempt is unfinished continues it instead of drawing a paper.
    window.show();
    // Unlike the Office exam, which refuses with a message, the Python exam takes up the stored
    // attempt, and no entry page appears.
    EXPECT_TRUE(open_new_mock_exam(python_context()).opened);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(member_text(started.back(), "_mock_exam_resume_attempt_id"), id);
    EXPECT_EQ(entry_window(), nullptr);
}

TEST_F(PythonHomeExamStart, ARunningHandInWaitsAndADamagedAttemptStaysStored)
{
    const std::string id = saved_python_attempt();
    ASSERT_TRUE(repo->claim_submission(id)); // this process's hand-in runs
    {
        zedo::testing::BoxAnswers boxes;
        EXPECT_FALSE(continue_python_mock_exam(python_context()));
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{"继续考试|考试正在交卷评分，请稍后查看结果。"});
    }
    // The claim has to go first, or the next try would stop at the same message and never read the
    // paper.
    ASSERT_TRUE(repo->release_submission(id));
    // The questions are a text where a list belongs, so the paper cannot be restored.
    repo->save_paper_snapshot(id, base::json::parse(R"({"schema_version": 2, "questions": "none"})"));
    // Hidden on purpose, so that the check after the failure proves that the home is shown again.
    window.hide();
    zedo::testing::BoxAnswers boxes;
    EXPECT_FALSE(continue_python_mock_exam(python_context()));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // rfind with position 0 finds the text only at the start, so this checks the beginning of the
    // message; the reason after it may vary.
    EXPECT_EQ(boxes.boxes.front().rfind("继续考试|恢复考试失败：", 0), 0u) << boxes.boxes.front();
    EXPECT_NE(boxes.boxes.front().find("\n原考试存档仍保留。"), std::string::npos);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(started.empty());
    // A failed restore must not change the attempt, so the student can try again.
    EXPECT_EQ(member_text(*repo->load_attempt(id), "status"), "in_progress");
}

TEST_F(PythonHomeExamStart, AHandInLeftByAnEndedProgramIsHandedInWhenContinued)
{
    const std::string id = saved_python_attempt();
    repo->mark_status(id, "submitting"); // no running hand-in holds it
    zedo::testing::BoxAnswers boxes;
    // An Office attempt in this state is graded from the home. A Python attempt is opened in its
    // exam instead, with the flag telling it to finish the hand-in.
    EXPECT_TRUE(continue_python_mock_exam(python_context()));
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(member_flag(started.front(), "_mock_exam_finish_hand_in"));
    EXPECT_EQ(member_text(*repo->load_attempt(id), "status"), "in_progress"); // for the exam to claim again
}

TEST_F(PythonHomeExamStart, TheSetSelectionUsesTheServersTemplateAndStartsTheCustomPaper)
{
    run_home_mock_action(python_context(), shell::MockAction::python_custom);
    // The template is fetched once, before the dialog opens, so the student chooses from the exam
    // the server describes.
    EXPECT_EQ(resolved, std::vector<std::string>{"66"});
    CustomPaperSelectionDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CustomPaperSelectionDialog*>(widget); found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    // Confirming accepts the preselected sets.
    dialog->confirm();
    MockExamFullscreenImagePage* entry = nullptr;
    // The entry may open only after events have run, so the test waits up to ten seconds for it.
    // The assignment inside the condition keeps the page that was found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (entry = entry_window()) != nullptr; }, 10000));
    const Value* paper = entry->config().get("_mock_exam_prebuilt_paper");
    ASSERT_TRUE(paper && paper->is_map());
    EXPECT_EQ(member_text(*paper, "strategy"), "custom");
    EXPECT_EQ(paper->get("question_ids")->items().size(), 46u);
    EXPECT_EQ(member_number(entry->config().get("duration_minutes")), 100); // the template the dialog was given
    entry->close_to_home();
}

TEST_F(PythonHomeExamStart, ANewExamEntersThroughTheAdmissionWithTheServersTemplate)
{
    zedo::testing::BoxAnswers boxes;
    const MockExamOpenResult result = open_new_mock_exam(python_context());
    ASSERT_TRUE(result.opened) << result.message;
    // A new exam asks for the template exactly once.
    EXPECT_EQ(resolved, std::vector<std::string>{"66"});
    MockExamFullscreenImagePage* entry = entry_window();
    ASSERT_TRUE(entry);
    EXPECT_FALSE(window.isVisible());
    // No paper was given, so this is a random exam with the reference look, unlike a paper put
    // together from chosen sets.
    EXPECT_EQ(member_text(entry->config(), "_mock_exam_visual_profile"), "reference_random");
    EXPECT_EQ(member_number(entry->config().get("duration_minutes")), 100);
    EXPECT_EQ(entry->config().get("sections")->items().size(), 4u);
    entry->close_to_home();
    EXPECT_TRUE(window.isVisible());
    // The exam itself starts only after the admission, so leaving from the entry page must not
    // have called the starter.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
} // namespace zedo::mock_exam
