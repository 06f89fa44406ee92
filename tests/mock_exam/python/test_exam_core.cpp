// The Python exam without windows: binding a new and a continued exam with its program folders, the folder
// checks and answer progress of the hand-in, the answer card's groups, and the operation section's rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "exam_fixture.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/exam_start.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/submission.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using base::json::parse;

void write(const fs::path& path, const std::string& text)
{
    // ofstream does not create missing folders, so the parent path is made first. Binary mode
    // keeps each "\n" a single byte on every platform. An existing file is replaced, which the
    // tests use to change a laid-out material.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder and
// repository. The member order matters: repo is built from dir and clock and must stay declared
// after both.
class PythonExamCore : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = 1'800'000'000;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13600000000"}, {"nickname", "小明"}}};

    // Builds a fresh configuration on each call, carrying nothing over from an earlier bind. It
    // writes under content, not under candidates, so a second call within a test leaves the
    // candidate's files alone.
    Value config()
    {
        Value catalog = testing::python_catalog();
        // Every basic question brings a material file, so its folder is not empty before the candidate writes.
        for (Value& record : testing::bank_items(catalog, "basic_operation_questions"))
            record.as_map().set("raw_materials_folder", "materials/basic");
        // This path is the content root plus the raw_materials_folder set above. The two must
        // agree, or folder 41 would have no data.txt to receive.
        write(dir / "content/materials/basic/data.txt", "1 2 3\n");
        return testing::python_exam_test_config(dir.path(), clock, 120, catalog);
    }

    // The configuration is passed by reference because binding writes its results into it; the
    // first test reads the admission number, question total and prepared flag back from the same
    // object.
    ExamStartResult bind(Value& config) { return testing::bind_test_python_exam(repo, config, user, clock, 5); }
};

TEST_F(PythonExamCore, ANewExamFreezesItsPaperAndLaysOutTheProgramFoldersOnce)
{
    Value config = this->config();
    const ExamStartResult first = bind(config);
    EXPECT_TRUE(first.new_attempt);
    EXPECT_EQ(member_text(config, "_mock_exam_admission_no"), DEFAULT_ADMISSION_NO);
    EXPECT_EQ(config.get("_mock_exam_total_questions")->as_int64(), 46);
    EXPECT_TRUE(config.get("_mock_exam_files_prepared")->as_bool());
    const Value attempt = *repo.load_attempt(first.attempt_id);
    // The 120 minutes given in config() become 120 * 60 = 7200 seconds after the fixture's clock.
    EXPECT_DOUBLE_EQ(member_number(attempt.get("deadline_at")), clock + 7200);
    const Value& metadata = *attempt.get("metadata");
    EXPECT_TRUE(metadata.get("python_files_prepared")->as_bool());
    EXPECT_EQ(member_text(metadata, "name"), "小明");
    EXPECT_EQ(metadata.get("question_file_baselines")->as_map().size(), 6u); // one per program question
    const fs::path folder = dir / "candidates" / DEFAULT_ADMISSION_NO;
    for (int number = 41; number <= 46; ++number)
        EXPECT_TRUE(fs::is_directory(folder / std::to_string(number))) << number;
    // The material lands directly in the question's folder, without its materials/basic prefix.
    EXPECT_TRUE(fs::exists(folder / "41/data.txt"));

    // The candidate's work survives a continued exam; the same attempt is bound again, not a new one.
    write(folder / "41/PY101.py", "print(6)\n");
    Value again = this->config();
    // The new configuration knows nothing of the first bind, so the attempt to continue has to be
    // named here.
    again.as_map().set("_mock_exam_resume_attempt_id", first.attempt_id);
    const ExamStartResult second = bind(again);
    EXPECT_FALSE(second.new_attempt);
    EXPECT_EQ(second.attempt_id, first.attempt_id);
    EXPECT_TRUE(fs::exists(folder / "41/PY101.py"));

    // A custom paper while this attempt is unfinished is refused.
    Value custom = this->config();
    custom.as_map().set("_mock_exam_custom_question_ids", Value::list({Value("c1")}));
    try {
        bind(custom);
        // FAIL records the failure and returns from the test, so the handler below does not see
        // it. An exception of another type leaves the test body and is reported by GoogleTest as a
        // failure.
        FAIL() << "a custom paper was bound over an unfinished attempt";
    } catch (const ExamStartError& error) {
        EXPECT_STREQ(error.what(), "存在未完成考试，请先使用继续考试。");
    }
}

TEST_F(PythonExamCore, AProgramQuestionCountsAsAnsweredOnceAFileOfItsFolderChanged)
{
    Value config = this->config();
    const std::string id = bind(config).attempt_id;
    const Value attempt = *repo.load_attempt(id);
    const fs::path root = dir / "candidates";
    // Loads the attempt and builds the view anew on each call, so files written between two calls
    // are taken into account. A number that is not among the view's items also gives false.
    const auto answered = [&](std::int64_t number) {
        const Value view = build_python_final_submission_view(*repo.load_attempt(id), Value::map(), {}, root);
        for (const Value& item : view.get("items")->items())
            if (item.get("number")->as_int64() == number)
                return item.get("answered")->as_bool();
        return false;
    };
    const Value untouched = build_python_final_submission_view(attempt, Value::map(), {}, root);
    EXPECT_EQ(untouched.get("answered")->as_int64(), 0);
    EXPECT_EQ(member_text(untouched, "confirm_text"), "有46个试题未作答，确认交卷？");
    EXPECT_EQ(untouched.get("groups")->items().size(), 4u);
    EXPECT_FALSE(answered(41)); // only the laid-out material is there

    // Two kinds of change are covered: a laid-out material with new content in 41, and a file
    // added to 46. Question 42 is left as it was laid out and stays unanswered.
    write(root / DEFAULT_ADMISSION_NO / "41/data.txt", "changed\n");
    write(root / DEFAULT_ADMISSION_NO / "46/PY301.py", "print(1)\n");
    EXPECT_TRUE(answered(41));
    EXPECT_TRUE(answered(46));
    EXPECT_FALSE(answered(42));

    // Every program question expects its default file here (the fixture's points name none), so five are missing.
    const auto rows = python_missing_operation_rows(attempt, root);
    // Missing goes by the expected file name, answered by a change in the folder. Question 41
    // therefore counts as answered through data.txt and still lacks PY101.py, while PY301.py takes
    // 46 off the list: six program questions less one gives five.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().number, 41);
    EXPECT_EQ(rows.front().filename, (root / DEFAULT_ADMISSION_NO / "41" / "PY101.py").string());
}

TEST_F(PythonExamCore, TheAdmissionFolderIsTheRootItselfWhenTheRootIsNamedByIt)
{
    const Value attempt = parse(R"({"metadata": {"admission_no": "A-1_2"}})");
    EXPECT_EQ(python_candidate_folder(attempt, dir / "root"), dir / "root" / "A-1_2");
    // A root that already ends in the admission number is used as it is; appending again would
    // give root/A-1_2/A-1_2.
    EXPECT_EQ(python_candidate_folder(attempt, dir / "root" / "A-1_2"), dir / "root" / "A-1_2");
    // The refused numbers cover a parent step, a space, characters outside ASCII and a separator.
    // Letters, digits, hyphen and underscore passed above.
    for (const char* unsafe : {"../x", "a b", "考生1", "a/b"}) {
        const Value bad(base::Map{{"admission_no", unsafe}});
        try {
            python_candidate_folder(bad, dir.path());
            ADD_FAILURE() << unsafe;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), "准考证号不是安全的路径组件");
        }
    }
}

TEST_F(PythonExamCore, ExpectedFilesComeFromSafeTargetsElseFromTheTextsElseTheDefault)
{
    const auto expected = [&](const char* json, std::int64_t number) {
        return python_expected_files(parse(json), number, dir.path());
    };
    // Target names are trimmed before they are compared, so " PY202.py " and "PY202.py" give one
    // entry. A subfolder inside the question's folder is kept, and no default is added once
    // targets are found.
    EXPECT_EQ(expected(R"({"payload": {"scoring_config": {"points": [{"target_file": " PY202.py "},
        {"target_file": "PY202.py"}, {"target_file": "sub/a.py"}]}}})", 45),
              (std::vector<std::string>{"PY202.py", "sub/a.py"}));
    // Unsafe targets are ignored: the texts name the files instead (once, whatever the case).
    EXPECT_EQ(expected(R"({"title": "打开 Answer.PY 和 answer.py，以及x_y.py。", "payload": {"scoring_config":
        {"points": [{"target_file": "/etc/passwd"}, {"target_file": "..\\up.py"}, {"target_file": "C:x.py"}]}}})", 44),
              (std::vector<std::string>{"Answer.PY", "x_y.py"}));
    // A name in the text has to begin with a letter. The scan does not pick a.py out of 1a.py or
    // b.py out of _b.py, so the default for question 41 applies.
    EXPECT_EQ(expected(R"({"title": "no file named here, not even 1a.py or _b.py"})", 41),
              (std::vector<std::string>{"PY101.py"}));
    // Question 47 lies past the six program questions and gets the general default name.
    EXPECT_EQ(expected(R"({})", 47), (std::vector<std::string>{"answer.py"}));
}

TEST_F(PythonExamCore, TheCardGroupsFollowThePaperSections)
{
    const PythonProgressLayout standard = python_progress_groups();
    std::vector<int> tops;
    for (const auto& group : standard.groups)
        tops.push_back(group.y);
    // The standard paper has its own spacing: 212 is not what the row arithmetic used for the
    // other paper below would give.
    EXPECT_EQ(tops, (std::vector<int>{50, 212, 289, 366}));
    EXPECT_EQ(standard.bottom, 432);
    EXPECT_EQ(standard.groups[1].numbers, (std::vector<std::int64_t>{41, 42, 43}));

    const Value sixty = parse(R"({"sections": [{"code": "choice", "title": "选择题", "question_count": 60},
        {"code": "basic_operation", "title": "基本操作题", "question_count": 3},
        {"code": "comprehensive_application", "title": "综合应用题", "question_count": 30}]})");
    const PythonProgressLayout wide = python_progress_groups(sixty);
    ASSERT_EQ(wide.groups.size(), 3u);
    // The next group starts 58 plus 42 for each row further down. Sixty questions fill three rows,
    // so this is 50 + 58 + 126 = 234; the three basic questions fill one row, which puts the last
    // group at 334.
    EXPECT_EQ(wide.groups[1].y, 50 + 58 + 42 * 3);
    EXPECT_EQ(wide.groups[2].y, wide.groups[1].y + 58 + 42);
    // Numbering runs on across the sections: 60 + 3 questions come before, so this group begins at
    // 64.
    EXPECT_EQ(wide.groups[2].numbers.front(), 64);
    // Thirty questions take two rows, and the bottom drops 30 of the last group's spacing: 334 +
    // 58 + 84 - 30 = 446.
    EXPECT_EQ(wide.bottom, wide.groups[2].y + 58 + 42 * 2 - 30);
}

TEST_F(PythonExamCore, OperationSectionRules)
{
    EXPECT_EQ(python_header_action(1560), 0);
    // The header's range is half open: 1560 is the first x that hits and 1720 the first that no
    // longer does.
    EXPECT_EQ(python_header_action(1719), 3);
    EXPECT_EQ(python_header_action(1720), std::nullopt);
    EXPECT_EQ(python_header_action(1559), std::nullopt);
    EXPECT_TRUE(is_submit_top_point(1824, 10));
    EXPECT_FALSE(is_submit_top_point(1823, 10));

    struct Case {
        double x, y;
        const char* action;
        std::int64_t index;
    };
    // Question buttons are 36 apart starting at 2. With six questions, x = 182 hits index 5 and x
    // = 218 is already past the last button. The y value picks the row first, so 50 and 600 both
    // mean "previous" on different rows.
    for (const Case& c : {Case{40, 20, "choice", 0}, Case{100, 20, "section", 0}, Case{2 + 36 * 5, 420, "question", 5},
                          Case{2 + 36 * 6, 420, "", 0}, Case{600, 420, "previous", 0}, Case{700, 420, "next", 0},
                          Case{50, 70, "previous", 0}, Case{150, 70, "next", 0}, Case{200, 70, "toolbox", 0},
                          Case{300, 70, "folder", 0}, Case{650, 70, "originals", 0}, Case{500, 70, "", 0},
                          Case{375, 250, "", 0}}) {
        const PythonOperationClick click = python_operation_click(c.x, c.y, 6, 0);
        EXPECT_EQ(click.action, c.action) << c.x << "," << c.y;
        EXPECT_EQ(click.index, c.index) << c.x << "," << c.y;
    }
    EXPECT_EQ(python_chrome_action(640, 10), "pin");
    EXPECT_EQ(python_chrome_action(749, 45), "dock_right");
    EXPECT_EQ(python_chrome_action(700, 46), "");
    const WorkArea narrow{0, 40, 400, 1000};
    // On the wide area below, the left sidebar ends at 500. One of that width docked right in an
    // area 400 wide would start at -100, so its left edge is held at 0.
    EXPECT_EQ(python_sidebar_rect("right", narrow).left, 0);
    EXPECT_EQ(python_sidebar_rect("left", WorkArea{0, 0, 1920, 1040}).right, 500);
}

TEST_F(PythonExamCore, IdleOpensTheFirstProgramOfTheFolderInPlainOrder)
{
    const std::vector<std::string> python{"/opt/py35/python"};
    // A folder that does not exist is no error: the command starts IDLE without a file argument.
    EXPECT_EQ(python_idle_command(python, dir / "none"),
              (std::vector<std::string>{"/opt/py35/python", "-m", "idlelib"}));
    write(dir / "q/b.py", "");
    write(dir / "q/a.txt", "");
    write(dir / "q/Z.PY", "");
    // The text file is skipped and the extension matches in either case. Plain order compares
    // character codes, so "Z" (90) comes before "b" (98); an order that ignores case would choose
    // b.py.
    EXPECT_EQ(python_idle_command(python, dir / "q").back(), (dir / "q" / "Z.PY").string());
}

TEST_F(PythonExamCore, TheFiveMinuteNoticeIsDueOnceInTheLastFiveMinutes)
{
    Value config = parse(R"({"duration_minutes": 120})");
    config.as_map().set("_mock_exam_deadline_at", clock + 300);
    Value attempt = parse(R"({"status": "in_progress", "metadata": {}})");
    // Exactly 300 seconds left is already due, so the window includes its start and excludes the
    // deadline.
    EXPECT_TRUE(python_time_notice_due(config, attempt, clock));
    EXPECT_FALSE(python_time_notice_due(config, attempt, clock - 1));  // 301 s left
    EXPECT_FALSE(python_time_notice_due(config, attempt, clock + 300)); // the deadline itself
    attempt.as_map()["metadata"].as_map().set("python_five_minute_notice", true);
    EXPECT_FALSE(python_time_notice_due(config, attempt, clock));
    // Emptying the metadata removes the notice mark, so the submission flag alone accounts for the
    // next refusal.
    attempt.as_map()["metadata"] = Value::map();
    config.as_map().set("_mock_exam_submission_in_progress", true);
    EXPECT_FALSE(python_time_notice_due(config, attempt, clock));
    // The flag is cleared again so that the two-minute duration alone decides the last case; the
    // deadline is still 300 seconds away.
    config.as_map().set("_mock_exam_submission_in_progress", false);
    config.as_map().set("duration_minutes", 2);
    EXPECT_FALSE(python_time_notice_due(config, attempt, clock));
}

TEST(PythonDemoContent, TheDemoBankFreezesAStandardPaperWithItsRulesFiles)
{
    const fs::path demo = zedo::testing::demo_content_root();
    const Value catalog = base::json::parse(base::read_file_limited(demo / "subject_catalog.json", 64 << 20));
    // A fixed seed makes the draw the same on each run, so a failure can be repeated.
    const PythonPaperDraw draw = draw_mock_exam(catalog, seeded_random(1));
    // The demo folder is passed as the content root, so the snapshot is built against the demo
    // bank's own files.
    const Value paper = build_python_paper_snapshot(catalog, draw.question_ids, "random", 1.0, demo);
    EXPECT_EQ(paper.get("questions")->items().size(), 46u);
    EXPECT_DOUBLE_EQ(member_number(paper.get("total_score")), 100);
}

} // namespace
} // namespace zedo::mock_exam
