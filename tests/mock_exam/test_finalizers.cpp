// The hand-in finalizers on real attempt stores and candidate folders: the Python scorer of subject 66 with a
// stand-in Python 3.5, Office sessions behind their scoring interface, the projection onto section points,
// the refusals that store nothing, and the warning before an Office hand-in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/python/finalizer.h"
#include "mock_exam/python/paper.h"
#include "python_bank_fixture.h"
#include "support/python_standin.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using testing::bank_items;

// A scoring configuration the real Python scorer reads: half the points for a file that prints, half for text
// that no answer contains.
Value real_scoring(double points)
{
    // The halves add up to the question's points again, which matters because a scorer whose
    // maximum differs from the frozen points is refused. For 10 points each condition is worth 5.
    return base::json::parse(R"({"points": [
        {"score": )" + std::to_string(points / 2) + R"(, "target_file": "answer.py", "conditions": ["print"]},
        {"score": )" + std::to_string(points / 2) + R"(, "target_file": "answer.py", "conditions": ["never-there"]}]})");
}

// The repository is built by a member function that reads dir, so dir must stay declared above it.
class Finalizers : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    ExamRepository repo = make_repository();
    Value catalog = testing::python_catalog();

    // The recorder does nothing, so attempts are stored in the temporary database without a
    // snapshot being recorded elsewhere.
    ExamRepository make_repository()
    {
        ExamRepositoryOptions options;
        options.path = dir / "mock_exam.db";
        options.snapshot_recorder = [](const fs::path&, const std::string&) {};
        return ExamRepository(options);
    }
    // Draws a paper, freezes it and opens an attempt on it. The paper is fixed from then on, so a
    // test that needs other scoring settings must change the bank before calling this. The
    // admission number A1 later names the candidate's folder.
    Value python_attempt(const Value& bank)
    {
        const PythonPaperDraw draw = draw_mock_exam(bank, seeded_random(21));
        const Value paper = build_python_paper_snapshot(bank, draw.question_ids, "random", 1.0, dir / "content");
        auto [attempt, resumed] = repo.get_or_create_active("13812345678", "66", 3600, draw.question_ids, paper,
                                                            base::json::parse(R"({"admission_no": "A1"})"));
        return attempt;
    }
    // An empty string means that the call threw nothing. Any standard exception counts as a
    // refusal, whatever its type.
    static std::string refusal(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
};

// One choice answer and one answer file are handed in, so the expected result can be worked out by
// hand: 1 point for the choice, 5 for question 44 and nothing for the rest.
TEST_F(Finalizers, PythonAttemptIsScoredByTheRealScorer)
{
    // The scoring settings go into the bank before the attempt is made, since the paper copies
    // them when it is frozen.
    for (const char* key : {"basic_operation_questions", "simple_application_questions",
                            "comprehensive_application_questions"}) {
        for (Value& record : bank_items(catalog, key))
            record.as_map().set("scoring_config", real_scoring(static_cast<double>(record.get("score")->as_int64())));
    }
    const fs::path python = zedo::testing::system_python3();
    if (python.empty())
        GTEST_SKIP() << "no python3 on this machine";
    ::setenv("ZEDO_STUDENT_PYTHON", zedo::testing::write_python_standin(dir / "python35").c_str(), 1);
    Value attempt = python_attempt(catalog);
    const std::string id = attempt.get("id")->as_text();
    const Value& paper = *attempt.get("paper");
    const std::string first_choice = paper.get("questions")->items()[0].get("exam_id")->as_text();
    // The only choice answer given. It is right and brings the single point of choice_score; the
    // unanswered ones bring none.
    repo.save_answer(id, first_choice, "B");
    // The scorer looks under the candidate root for the admission number and then the question
    // number. Only question 44 gets a folder, so the other operations find no answer and score 0.
    fs::create_directories(dir / "root/A1/44");
    std::ofstream(dir / "root/A1/44/answer.py") << "print('你好')\n";
    std::vector<std::int64_t> reported;
    PythonFinalizeOptions options;
    options.project_root = dir / "content";
    options.candidate_root = dir / "root";
    // The callback gets the exam number of an operation question, not its position, which is why
    // the reports run from 41 to 46.
    options.progress = [&](std::int64_t number) { reported.push_back(number); };
    const Value result = finalize_python_attempt(repo, attempt, "submitted", options);
    ::unsetenv("ZEDO_STUDENT_PYTHON");

    EXPECT_EQ(reported, (std::vector<std::int64_t>{41, 42, 43, 44, 45, 46}));
    EXPECT_DOUBLE_EQ(result.get("choice_score")->as_float(), 1.0);
    EXPECT_DOUBLE_EQ(result.get("operation_score")->as_float(), 5.0); // half of question 44's 10 points
    // 1 from the choices plus 5 from question 44.
    EXPECT_DOUBLE_EQ(result.get("total_score")->as_float(), 6.0);
    EXPECT_DOUBLE_EQ(result.get("max_score")->as_float(), 100.0);
    // The operations begin at number 41, so index 3 is question 44.
    const Value& row = result.get("operations")->items()[3];
    EXPECT_DOUBLE_EQ(row.get("score")->as_float(), 5.0);
    EXPECT_EQ(row.get("title")->as_text(), "简单应用题");
    // The first scoring point is the one whose condition, "print", occurs in the answer. Its
    // requirement text is the target file name, and its number counts from 1 within the question.
    const Value& detail = row.get("raw")->get("rows")->items()[0];
    EXPECT_TRUE(detail.get("correct")->as_bool());
    EXPECT_EQ(detail.get("number")->as_int64(), 1);
    EXPECT_EQ(detail.get("requirement")->as_text(), "answer.py");
    EXPECT_EQ(result.get("choices")->items()[0].get("options")->items()[0].get("key")->as_text(), "A");
    const Value stored = *repo.load_attempt(id);
    EXPECT_EQ(stored.get("status")->as_text(), "submitted");
    // The finalizer updates the caller's attempt as well as the stored one, so both must show the
    // new status.
    EXPECT_EQ(attempt.get("status")->as_text(), "submitted");
    EXPECT_DOUBLE_EQ(stored.get("result")->get("total_score")->as_float(), 6.0);
}

// Three refused hand-ins run against the same attempt before a good one. Had a refusal stored a
// result or changed the status, the later steps would show it.
TEST_F(Finalizers, PythonScorerFaultsStoreNothing)
{
    Value attempt = python_attempt(catalog);
    const std::string id = attempt.get("id")->as_text();
    PythonFinalizeOptions options;
    options.candidate_root = dir / "root";
    // Builds a scorer that gives question 44 the chosen score and maximum, and the other questions
    // 0 out of their true points, so question 44 alone can cause a refusal. The inner function
    // copies both numbers because it is used after this one has returned.
    const auto scorer_giving = [](double score, double max_for_44) {
        return [=](const Value& question, const fs::path&) {
            const double points = question.get("max_score")->as_int().get_d();
            const bool is_44 = question.get("number")->as_int64() == 44;
            return Value(base::Map{{"score", is_44 ? score : 0.0},
                                   {"max_score", is_44 ? max_for_44 : points},
                                   {"rows", Value::list()}});
        };
    };
    // Question 44 was frozen with 10 points. A maximum of 9 does not match, so the hand-in is
    // refused even though 7 out of 9 is a possible score.
    options.scorer = scorer_giving(7, 9);
    EXPECT_EQ(refusal([&] { finalize_python_attempt(repo, attempt, "submitted", options); }),
              "第44题评分失败，可重试：Python评分器分值与冻结评分点不一致");
    // Here the maximum is right but 11 exceeds it, which is reported as an invalid score.
    options.scorer = scorer_giving(11, 10);
    EXPECT_EQ(refusal([&] { finalize_python_attempt(repo, attempt, "submitted", options); }),
              "第44题评分失败，可重试：Python评分器返回的分值无效");
    // The scorer is still the one giving 11 out of 10, yet the status is what gets reported, so
    // the status is checked before scoring starts.
    EXPECT_EQ(refusal([&] { finalize_python_attempt(repo, attempt, "in_progress", options); }), "交卷状态无效");
    // After the refusals the attempt is still in progress with an empty result, which is what
    // makes the retry below possible.
    const Value stored = *repo.load_attempt(id);
    EXPECT_EQ(stored.get("status")->as_text(), "in_progress");
    EXPECT_TRUE(stored.get("result")->as_map().empty());

    // A fractional score is accepted and stored as it is, and auto_submitted is a valid hand-in
    // status beside submitted.
    options.scorer = scorer_giving(7.5, 10);
    const Value result = finalize_python_attempt(repo, attempt, "auto_submitted", options);
    EXPECT_DOUBLE_EQ(result.get("operation_score")->as_float(), 7.5);
    EXPECT_EQ(repo.load_attempt(id)->get("status")->as_text(), "auto_submitted");
}

// An Office session that answers what the test gives it, or throws.
struct FixedSession : OfficeOperationSession {
    // Filled in by the factory of each test; score() returns it unchanged, so a test can also hand
    // over results that are out of range.
    Value answer;
    bool fails = false;
    Value score() override
    {
        if (fails)
            throw base::ValueError("演示文稿无法打开");
        return answer;
    }
};

// A paper question with just the fields the tests use. The code doubles as the title, and a
// question is ready unless the test says otherwise.
Value office_item(const char* exam_id, const char* code, double points, const char* status = "ready")
{
    return Value(base::Map{{"exam_id", exam_id}, {"section_code", code}, {"section_title", code},
                           {"score", points}, {"status", status}, {"payload", Value::map()}});
}

// A session may count in units of its own, and the result is scaled to the question's points: 125
// of 250 units on 25 points give 12.5, and 7 out of 10 on 10 points give 7.
TEST(OfficeScoring, SessionsProjectOntoTheSectionPoints)
{
    // The entry m:1 would earn full marks if it were scored, so its 0 below can only come from
    // being confirmed missing. The pending question has no entry, and asking for its session would
    // throw.
    std::map<std::string, Value> answers = {
        {"w:1", base::json::parse(R"({"earned_units": 125, "max_units": 250})")},
        {"b:1", base::json::parse(R"({"score": 7, "max_score": 10})")},
        {"s:1", base::json::parse(R"({"earned_units": 200, "max_units": 200})")},
        {"s:2", base::json::parse(R"({"earned_units": 200, "max_units": 200})")},
        {"s:3", base::json::parse(R"({"earned_units": 200, "max_units": 200})")},
        {"m:1", base::json::parse(R"({"earned_units": 200, "max_units": 200})")},
    };
    int sessions = 0;
    const OfficeSessionFactory factory = [&](const Value& item) {
        ++sessions;
        auto session = std::make_shared<FixedSession>();
        session->answer = answers.at(item.get("exam_id")->as_text());
        return session;
    };
    // The three spreadsheet questions share 20 points as 6.66, 6.66 and 6.68. The uneven last
    // share makes full marks come to 20 again.
    const Value items = Value::list({office_item("w:1", "wps_word", 25), office_item("b:1", "basic_operation", 10),
                                     office_item("s:1", "wps_sheet", 6.66), office_item("s:2", "wps_sheet", 6.66),
                                     office_item("s:3", "wps_sheet", 6.68), office_item("m:1", "web", 10),
                                     office_item("ms_excel:pending:25", "ms_excel", 20, "pending")});
    // 18 is the choice score, which is added to the operations for the total. The last argument
    // names the questions whose files are confirmed missing; they score 0 without a session.
    const Value core = score_wps_attempt(items, factory, 18.0, {}, {"m:1"});
    const auto& rows = core.get("operations")->items();
    const std::vector<double> expected = {12.5, 7.0, 6.66, 6.66, 6.68, 0.0, 0.0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(rows[i].get("score")->as_float(), expected[i]) << i;
    EXPECT_EQ(sessions, 5); // the confirmed-missing and the pending question are not scored
    EXPECT_TRUE(rows[5].get("missing_file")->as_bool());
    EXPECT_TRUE(rows[6].get("raw")->get("pending")->as_bool());
    EXPECT_EQ(rows[6].get("message")->as_text(), "题库待接入");
    // The number comes from the position and not from the 25 in the id: operations start at 21, so
    // the seventh is 27.
    EXPECT_EQ(rows[6].get("number")->as_int64(), 27);
    // 12.5 + 7 + 6.66 + 6.66 + 6.68 = 39.5, and with the 18 choice points 57.5.
    EXPECT_DOUBLE_EQ(core.get("operation_score")->as_float(), 39.5);
    EXPECT_DOUBLE_EQ(core.get("total_score")->as_float(), 57.5);
    // A missing file and a pending question score 0 but do not count as errors, so they do not
    // block a hand-in.
    EXPECT_FALSE(core.get("has_errors")->as_bool());

    // 260 of 250 units is out of range. The core does not throw: it flags the attempt and keeps
    // the message in the row.
    const Value bad = score_wps_attempt(Value::list({office_item("x", "wps_word", 25)}), [](const Value&) {
        auto session = std::make_shared<FixedSession>();
        session->answer = base::json::parse(R"({"earned_units": 260, "max_units": 250})");
        return session;
    }, 0);
    EXPECT_TRUE(bad.get("has_errors")->as_bool());
    EXPECT_EQ(bad.get("operations")->items()[0].get("error")->as_text(), "评分器返回的得分超出有效范围");
    // The score is null and not 0, so a question that could not be scored stays distinct from one
    // that earned nothing.
    EXPECT_TRUE(bad.get("operations")->items()[0].get("score")->is_null());
}

// One section of each kind with few questions. The spreadsheet is pending, so no bank is needed
// for it. The test replaces total_score and the presentation's bank before it draws a paper.
Value office_config_14()
{
    return base::json::parse(R"({"subject_code": "14", "duration_minutes": 90, "total_score": 22, "sections": [
        {"code": "choice", "title": "选择题", "question_count": 2, "score_each": 1, "adapter": "wps_choice",
         "bank_adapter": "choice"},
        {"code": "basic_operation", "title": "基本操作", "question_count": 1, "section_score": 10,
         "adapter": "wps_basic_operation", "bank_adapter": "basic_operation"},
        {"code": "web", "title": "上网", "question_count": 1, "section_score": 10, "adapter": "wps_web"},
        {"code": "wps_word", "title": "WPS文字", "question_count": 1, "section_score": 25, "adapter": "wps_word"},
        {"code": "wps_sheet", "title": "WPS表格", "question_count": 1, "section_score": 20, "adapter": "wps_sheet",
         "status": "pending"},
        {"code": "wps_presentation", "title": "WPS演示", "question_count": 1, "section_score": 15,
         "adapter": "wps_presentation", "bank_adapter": "wps_presentation"}]})");
}

TEST_F(Finalizers, OfficeAttemptScoredOrRefusedAsAWhole)
{
    Value config = office_config_14();
    // Matches the sum of the section points, 82, with the pending spreadsheet's 20 included.
    config.as_map().set("total_score", 2 + 10 + 10 + 25 + 20 + 15);
    config.as_map().find("sections")->items()[5].as_map().set("bank_adapter", "wps_presentation_bank");
    OfficeLoaders loaders;
    // The correct answers are A and B. The test answers A to both, so exactly one of the two
    // points is earned.
    loaders.banks["choice"] = [] {
        return base::json::parse(R"({"choice_questions": [
            {"id": "c1", "title": "一", "options": {"A": "1", "B": "2"}, "correct_answers": ["A"]},
            {"id": "c2", "title": "二", "options": {"A": "1", "B": "2"}, "correct_answers": ["B"]}]})");
    };
    // The inner function copies the pointer because it runs after the loop has moved on; the names
    // are literals and stay valid.
    for (const char* bank : {"basic_operation", "web", "wps_word"})
        loaders.banks[bank] = [bank] { return Value::list({Value(base::Map{{"id", std::string(bank) + "-1"}})}); };
    const Value presentation = base::json::parse(
        R"([{"id": "WPSPRESENT-Q001", "score_units": 150, "candidate_presentation": "演示.pptx"}])");
    loaders.banks["wps_presentation_bank"] = [presentation] { return presentation; };
    // Returns the same record as the bank, so the question drawn and the shipped one agree.
    loaders.shipped_presentation = [presentation](const std::string&) { return presentation.items()[0]; };
    const Value paper = draw_wps_mock_exam(config, seeded_random(1), loaders);
    auto [attempt, resumed] = repo.get_or_create_active("13812345678", "14", 3600, {}, paper);
    const std::string id = attempt.get("id")->as_text();
    repo.save_answer(id, "choice:c1", "A");
    repo.save_answer(id, "choice:c2", "A");

    // The factory holds this by reference, so clearing it later lets the same options succeed on
    // the second hand-in.
    bool presentation_fails = true;
    WpsFinalizeOptions options;
    options.workspace_root = dir / "workspaces";
    options.legacy_root = dir / "legacy";
    options.session_factory = [&](const Value& item, const fs::path& workspace) {
        // No folder exists under the legacy root, so sessions get the attempt's folder under the
        // workspace root.
        EXPECT_EQ(workspace, dir / "workspaces" / id);
        auto session = std::make_shared<FixedSession>();
        // Full marks for each session, so each scored section brings all its points: 10 + 10 + 25
        // + 15 = 60.
        session->answer = base::json::parse(R"({"score": 10, "max_score": 10})");
        session->fails = presentation_fails && item.get("section_code")->as_text() == "wps_presentation";
        return session;
    };
    // Only the presentation fails, yet the whole hand-in is refused and no partial result is
    // stored. The message names the section and passes on the session's own reason.
    EXPECT_EQ(refusal([&] { finalize_wps_attempt(repo, attempt, "submitted", options); }),
              "评分失败，可重试：WPS演示：演示文稿无法打开");
    EXPECT_TRUE(repo.load_attempt(id)->get("result")->as_map().empty());

    presentation_fails = false;
    const Value result = finalize_wps_attempt(repo, attempt, "submitted", options);
    EXPECT_DOUBLE_EQ(result.get("choice_score")->as_float(), 1.0);
    EXPECT_DOUBLE_EQ(result.get("operation_score")->as_float(), 60.0); // the pending spreadsheet scores 0
    EXPECT_EQ(result.get("subject_code")->as_text(), "14");
    EXPECT_EQ(result.get("choices")->items().size(), 2u);
    EXPECT_EQ(repo.load_attempt(id)->get("status")->as_text(), "submitted");

    // The copy's question_ids is one short of its questions, and such a paper is refused before
    // anything is scored.
    Value broken = attempt;
    broken.as_map().find("paper")->as_map().find("question_ids")->items().pop_back();
    EXPECT_EQ(refusal([&] { finalize_wps_attempt(repo, broken, "submitted", options); }),
              "考试试卷快照不完整，不能交卷");
    // The id becomes a folder name under the workspace root, and "../x" would lead out of it.
    Value unsafe = attempt;
    unsafe.as_map().set("id", "../x");
    EXPECT_EQ(refusal([&] { finalize_wps_attempt(repo, unsafe, "submitted", options); }),
              "考试存档编号不是安全的路径组件");
}

// The attempt itself is never stored. Answers are read from the repository by its id, while the
// state of the operations is read from the attempt passed in, so the two kinds of progress are set
// in different places below.
TEST_F(Finalizers, WarningListsWhatIsUnfinished)
{
    Value attempt = base::json::parse(R"({"id": "w1", "paper": {"questions": [
        {"exam_id": "choice:1", "section_code": "choice"}, {"exam_id": "choice:2", "section_code": "choice"},
        {"exam_id": "choice:3", "section_code": "choice"}, {"exam_id": "choice:4", "section_code": "choice"},
        {"exam_id": "wps_word:d1", "section_code": "wps_word", "section_title": "WPS文字", "status": "ready"},
        {"exam_id": "web:w1", "section_code": "web", "section_title": "上网", "status": "ready"},
        {"exam_id": "wps_sheet:pending:24", "section_code": "wps_sheet", "status": "pending"}]},
        "operation_state": {"web:w1": {"prepared": true}}})");
    // One of four choices is answered, which leaves 3. The web question counts as started because
    // it is prepared, and the pending spreadsheet is left out because the candidate cannot work on
    // it.
    repo.save_answer("w1", "choice:1", "A");
    EXPECT_EQ(build_submission_warning(repo, attempt),
              "检测到未完成题目：\n\n3 道选择题未作答\n以下操作题尚未开始或未完成：WPS文字\n\n是否仍要交卷？");
    for (const char* id : {"choice:2", "choice:3", "choice:4"})
        repo.save_answer("w1", id, "B");
    attempt.as_map().find("operation_state")->as_map().set("wps_word:d1", base::json::parse(R"({"prepared": true})"));
    // With nothing left open the text is empty, so there is nothing to ask before the hand-in.
    EXPECT_EQ(build_submission_warning(repo, attempt), "");
}

// The steps build on each other, as each lookup depends on the folders made so far.
TEST(AttemptWorkspace, SafeNamesAndTheLegacyPlace)
{
    zedo::testing::TempDir dir;
    // A separator, the parent folder, a leading dot and an empty name are refused. Dots within a
    // name are allowed, as the next check shows.
    for (const char* bad : {"a/b", "..", ".hidden", ""})
        EXPECT_THROW(validate_attempt_component(Value(bad)), base::ValueError) << bad;
    EXPECT_EQ(validate_attempt_component(Value("9f.a_b-c")), "9f.a_b-c");
    // Neither folder exists, so the current root is chosen. The lookup does not create the folder;
    // otherwise the legacy one could not win in the next step.
    EXPECT_EQ(resolve_attempt_workspace(Value("a1"), dir / "now", dir / "old"), dir / "now" / "a1");
    fs::create_directories(dir / "old/a1");
    // An attempt begun in the legacy place keeps its folder as long as the current root has none
    // for it.
    EXPECT_EQ(resolve_attempt_workspace(Value("a1"), dir / "now", dir / "old"), dir / "old" / "a1");
    fs::create_directories(dir / "now/a1");
    // With both present the current root wins.
    EXPECT_EQ(resolve_attempt_workspace(Value("a1"), dir / "now", dir / "old"), dir / "now" / "a1");
}

} // namespace
} // namespace zedo::mock_exam
