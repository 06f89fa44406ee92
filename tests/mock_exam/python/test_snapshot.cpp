// Frozen Python papers: what a snapshot holds, the checks it must pass, the items the windows read and the
// migration of older attempts.

#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

using testing::bank_items;
using testing::counts_config;
using testing::python_catalog;

// Shared setup for the snapshot tests. Each test builds a paper through snapshot(), usually
// damages one thing in it or in its inputs, and compares the exact text that refusal() hands back.
class PythonSnapshot : public ::testing::Test {
protected:
    zedo::testing::TempDir root;
    Value catalog = python_catalog();
    // Must stay below catalog: members initialise in declaration order and the draw reads the
    // bank. The fixed seed draws the same ids for each test.
    std::vector<std::string> ids = draw_mock_exam(catalog, seeded_random(5)).question_ids;

    // Reads the fixture's current catalog, ids and root, so a test that changes one of them must
    // do so before calling. The default empty config gives the standard paper with schema version
    // 1.
    Value snapshot(const Value& config = Value()) const
    {
        return build_python_paper_snapshot(catalog, ids, "random", 1700000000.0, root.path(), config);
    }
    // Returns the message of a PythonPaperError, or an empty string when the call went through, so
    // a missing refusal shows up as a text mismatch. Any other exception type escapes and fails
    // the test.
    static std::string refusal(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const PythonPaperError& error) {
            return error.what();
        }
        return "";
    }
    // Refers into the given paper, so edits through it change that paper. The index counts from
    // zero while messages count from one: index 42 is reported as question 43.
    static Value& question(Value& paper, std::size_t index)
    {
        return paper.as_map().find("questions")->items()[index];
    }
};

TEST_F(PythonSnapshot, StandardSnapshotFreezesEveryQuestion)
{
    const Value paper = snapshot();
    EXPECT_EQ(paper.get("schema_version")->as_int64(), 1);
    EXPECT_EQ(paper.get("total_score")->as_int64(), 100);
    EXPECT_EQ(paper.get("paper_id")->as_text().size(), 36u);
    EXPECT_DOUBLE_EQ(paper.get("created_at")->as_float(), 1700000000.0);
    const Value& first = paper.get("questions")->items()[0];
    EXPECT_EQ(first.get("number")->as_int64(), 1);
    EXPECT_EQ(first.get("payload")->get("category")->as_text(), "选择题");
    EXPECT_EQ(first.get("payload")->get("tags")->get("category")->as_text(), "choice_question");
    EXPECT_EQ(first.get("payload")->get("question_type")->as_text(), "选择题");
    EXPECT_EQ(first.get("payload")->get("question_image")->as_text(),
              (root.path() / "assets" / "choice" / (ids[0] + ".png")).string());
    // Forty choice questions come first, so index 40 is question 41, the first one with scoring
    // points.
    const Value& basic = paper.get("questions")->items()[40];
    EXPECT_EQ(basic.get("section_code")->as_text(), "basic_operation");
    // The scoring configuration is stored twice, on the question and inside its payload. Both
    // copies must agree, and validation refuses a paper where they differ.
    EXPECT_EQ(base::json::dumps_canonical(*basic.get("scoring_config")),
              base::json::dumps_canonical(*basic.get("payload")->get("scoring_config")));
    EXPECT_EQ(basic.get("payload")->get("image_paths")->items().size(), 1u); // the blank one is dropped
    // Index 2 is the simple application section. Question 44 is worth 10 and question 45 the
    // remaining 15, so its points are not uniform.
    EXPECT_EQ(paper.get("sections")->items()[2].get("section_score")->as_int64(), 25);
    EXPECT_TRUE(validate_python_paper_snapshot(paper));

    // Changing the bank afterwards cannot change the frozen paper.
    bank_items(catalog, "choice_questions").clear();
    EXPECT_TRUE(validate_python_paper_snapshot(paper));
}

TEST_F(PythonSnapshot, ConfiguredSnapshotUsesTheRecordsPointsAndRevision)
{
    Value config = counts_config(10, 2, 3, 1);
    config.as_map().set("_template_revision", 9);
    // The ids are drawn again with the same config, because the fixture's own 46 would not fit a
    // paper of 10 + 2 + 3 + 1 = 16 questions.
    ids = draw_mock_exam(catalog, seeded_random(5), config).question_ids;
    const Value paper = snapshot(config);
    EXPECT_EQ(paper.get("schema_version")->as_int64(), 2);
    EXPECT_EQ(paper.get("template_revision")->as_int64(), 9);
    EXPECT_EQ(paper.get("duration_minutes")->as_int64(), 60);
    EXPECT_EQ(paper.get("total_score")->as_int64(), 10 + 10 + 35 + 20);
    // With unequal records score_each is only the section's mean, here 35 points over three
    // questions. It is no whole number, and the real points stay with each question.
    EXPECT_DOUBLE_EQ(paper.get("sections")->items()[2].get("score_each")->as_float(), 35.0 / 3.0);
}

TEST_F(PythonSnapshot, BuildRefusesWhatCannotBeFrozen)
{
    const std::vector<std::string> shortened(ids.begin(), ids.end() - 1);
    std::vector<std::string> slashed = ids;
    // Ids become parts of file paths, such as the choice picture's name, so one with a separator
    // in it is refused.
    slashed[3] = "a/b";
    std::vector<std::string> repeated = ids;
    repeated[1] = ids[0];
    std::vector<std::string> swapped = ids;
    // Trades the first choice id for the first basic operation id. The count and uniqueness still
    // hold, so only the lookup in the section's own bank can notice it.
    std::swap(swapped[0], swapped[40]);
    Value wrong_points = catalog;
    // Every record of the bank is changed because the draw decides which ones are used. The
    // refusal names question 41, the first drawn from this bank.
    for (Value& record : bank_items(wrong_points, "basic_operation_questions"))
        record.as_map().set("score", 6);
    Value bad_answer = catalog;
    // The options run from A to D, so E answers nothing.
    for (Value& record : bank_items(bad_answer, "choice_questions"))
        record.as_map().set("correct_answers", Value::list({Value("E")}));
    Value bad_scoring = catalog;
    // The scoring points add up to 19 while the question is worth 20.
    for (Value& record : bank_items(bad_scoring, "comprehensive_application_questions"))
        record.as_map().set("scoring_config", testing::scoring_for(19));
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { build_python_paper_snapshot(Value::map(), ids); }, "缺少二级Python题库，不能恢复旧考试"},
        {[&] { build_python_paper_snapshot(catalog, ids, "mixed"); }, "Python试卷选题方式无效"},
        {[&] { build_python_paper_snapshot(catalog, shortened, "random", 0.0, root.path()); }, "Python试卷必须包含46道题"},
        {[&] { build_python_paper_snapshot(catalog, slashed, "random", 0.0, root.path()); }, "Python试卷题号无效"},
        {[&] { build_python_paper_snapshot(catalog, repeated, "random", 0.0, root.path()); }, "Python试卷不能包含重复题号"},
        {[&] { build_python_paper_snapshot(catalog, swapped, "random", 0.0, root.path()); },
         "第1题在选择题题库中不存在或不唯一：" + swapped[0]},
        {[&] { build_python_paper_snapshot(wrong_points, ids, "random", 0.0, root.path()); },
         "第41题的题型或分值与考试题号不一致"},
        {[&] { build_python_paper_snapshot(bad_answer, ids, "random", 0.0, root.path()); },
         "第" + ids[0] + "题选择题内容不完整"},
        {[&] { build_python_paper_snapshot(bad_scoring, ids, "random", 0.0, root.path()); },
         "第" + ids[45] + "题评分点总分与题目分值不一致"},
    };
    // Some messages name the position in the paper and others the record's id, so the expected
    // texts are built from ids where needed.
    for (const auto& [call, message] : cases)
        EXPECT_EQ(refusal(call), message);
}

TEST_F(PythonSnapshot, ScoringAndImagesComeFromTheContentRootWhenTheRecordHasNone)
{
    for (const char* key : {"basic_operation_questions", "simple_application_questions",
                            "comprehensive_application_questions"}) {
        for (Value& record : bank_items(catalog, key)) {
            // With both keys gone from the record, the builder has to look under the content root
            // for them.
            record.as_map().erase(Value("scoring_config"));
            record.as_map().erase(Value("image_paths"));
            const std::string id = record.get("internal_id")->as_text();
            // The file on disk must total the record's own score, or the build would refuse it for
            // a wrong sum.
            const double points = static_cast<double>(record.get("score")->as_int64());
            const auto folder = root / "assets/scoring/python_2" / id;
            std::filesystem::create_directories(folder);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before snapshot() reads it.
            std::ofstream(folder / "scoring.json") << base::json::dumps_canonical(testing::scoring_for(points));
        }
    }
    const std::string comprehensive = ids[45];
    const auto images = root / "assets" / "comprehensive_application" / comprehensive / "images";
    std::filesystem::create_directories(images);
    // Written out of order, with one upper-case extension and one file that is no picture. The
    // snapshot must list a.jpg and then b.PNG, and leave out notes.txt.
    for (const char* name : {"b.PNG", "a.jpg", "notes.txt"})
        std::ofstream(images / name) << "x";
    const Value paper = snapshot();
    const Value& last = paper.get("questions")->items()[45];
    EXPECT_DOUBLE_EQ(last.get("scoring_config")->get("points")->items()[0].get("score")->as_float(), 10.0);
    const auto& paths = last.get("payload")->get("image_paths")->items();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].as_text(), (images / "a.jpg").string());
    EXPECT_EQ(paths[1].as_text(), (images / "b.PNG").string());

    std::ofstream(root / "assets/scoring/python_2" / comprehensive / "scoring.json") << "{broken";
    // Only the start of the message is compared, as rfind with position 0 matches nowhere else.
    // The rest carries the reading error's own wording.
    EXPECT_EQ(refusal([&] { snapshot(); }).rfind("第" + comprehensive + "题评分配置无法读取：", 0), 0u);
}

TEST_F(PythonSnapshot, ValidationCatchesTamperedPapers)
{
    const Value paper = snapshot();
    // One edit to a good paper and the refusal it must lead to.
    struct Case {
        std::function<void(Value&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](Value& p) { p.as_map().set("exam_kind", "office"); }, "不是有效的二级Python试卷快照"},
        {[](Value& p) { p.as_map().find("questions")->items().pop_back(); }, "Python试卷快照题目数量错误"},
        {[](Value& p) { question(p, 42).as_map().set("max_score", 15); }, "第43题的快照题号、题型或分值不一致"},
        {[](Value& p) { question(p, 2).as_map().erase(Value("payload")); }, "第3题缺少题目快照"},
        {[](Value& p) { question(p, 41).as_map().set("scoring_config", testing::scoring_for(4)); },
         "第" + ids[41] + "题评分点总分与题目分值不一致"},
        {[](Value& p) { p.as_map().find("question_ids")->items()[0] = Value("other"); },
         "Python试卷快照包含重复题号或题目顺序不一致"},
    };
    for (const Case& test : cases) {
        // Each edit starts again from the good paper, so faults cannot pile up and hide which
        // check answered.
        Value tampered = paper;
        test.change(tampered);
        EXPECT_EQ(refusal([&] { validate_python_paper_snapshot(tampered); }), test.message);
    }

    // Fourteen questions under schema version 2, whose sections, duration and totals are checked
    // as well. Index 10 is now question 11, the first basic operation.
    Value config = counts_config(10, 2, 1, 1);
    ids = draw_mock_exam(catalog, seeded_random(5), config).question_ids;
    const Value second = snapshot(config);
    const std::vector<Case> schema_two = {
        {[](Value& p) { p.as_map().set("duration_minutes", 0); }, "试卷快照考试时长无效"},
        {[](Value& p) { p.as_map().find("sections")->items().pop_back(); }, "Python试卷快照题型配置不完整"},
        {[](Value& p) { p.as_map().find("sections")->items()[1].as_map().set("bank_key", "x"); },
         "Python试卷快照题型配置不一致"},
        {[](Value& p) { p.as_map().set("total_score", 99); }, "Python试卷快照总分不一致"},
        {[](Value& p) { p.as_map().find("sections")->items()[0].as_map().set("section_score", 11); },
         "Python试卷快照题型总分不一致"},
        {[](Value& p) {
             question(p, 10).as_map().find("payload")->as_map().set("scoring_config", testing::scoring_for(5));
             // The replacement still totals five points, so the sum gives nothing away. The extra
             // key makes the payload's copy differ from the question's own.
             question(p, 10).as_map().find("payload")->as_map().find("scoring_config")->as_map().set("extra", 1);
         },
         "第11题的评分快照不一致"},
        {[](Value& p) { p.as_map().set("schema_version", 3); }, "不是有效的二级Python试卷快照"},
    };
    for (const Case& test : schema_two) {
        Value tampered = second;
        test.change(tampered);
        EXPECT_EQ(refusal([&] { validate_python_paper_snapshot(tampered); }), test.message);
    }
}

TEST_F(PythonSnapshot, WindowItemsInExamOrder)
{
    const Value paper = snapshot();
    const Value choices = build_python_choice_questions(paper);
    ASSERT_EQ(choices.items().size(), 40u);
    const Value& first = choices.items()[0];
    EXPECT_EQ(first.get("id")->as_text(), ids[0]);
    // Options reach the window as letter and text pairs in a list, which fixes their order.
    EXPECT_EQ(base::json::dumps_canonical(*first.get("options")),
              R"([["A","甲"],["B","乙"],["C","丙"],["D","丁"]])");
    EXPECT_EQ(first.get("explanation")->as_text(), "解析");
    const Value operations = build_python_operation_items(paper);
    ASSERT_EQ(operations.items().size(), 6u);
    // Numbering runs on from the choice section: the fourth operation item is 40 + 4 = 44.
    EXPECT_EQ(operations.items()[3].get("number")->as_int64(), 44);
    EXPECT_EQ(operations.items()[3].get("score")->as_int64(), 10);
    EXPECT_EQ(operations.items()[3].get("section")->as_text(), "简单应用题");
}

TEST_F(PythonSnapshot, MigrationKeepsStoredPapersAndBuildsMissingOnes)
{
    const Value paper = snapshot();
    Value attempt(base::Map{{"subject_code", "66"}, {"started_at", 1600000000.5}, {"paper", paper},
                            {"question_ids", *paper.get("question_ids")}});
    Value emptied = python_catalog(1, 6, 2, 2);
    // No paper could be built from a bank without choice questions, so success here shows that the
    // stored one was used.
    bank_items(emptied, "choice_questions").clear();
    const Value kept = migrate_python_attempt(attempt, emptied, root.path());
    EXPECT_EQ(kept.get("paper")->get("paper_id")->as_text(), paper.get("paper_id")->as_text());

    // An empty map counts as a missing paper. The new one takes its strategy from the metadata and
    // its creation time from the attempt's start.
    Value legacy(base::Map{{"subject_code", "66"}, {"started_at", 1600000000.5}, {"paper", Value::map()},
                           {"metadata", Value(base::Map{{"strategy", "custom"}})},
                           {"question_ids", *paper.get("question_ids")}});
    const Value built = migrate_python_attempt(legacy, catalog, root.path());
    EXPECT_EQ(built.get("paper")->get("strategy")->as_text(), "custom");
    EXPECT_DOUBLE_EQ(built.get("paper")->get("created_at")->as_float(), 1600000000.5);
    EXPECT_EQ(built.get("paper")->get("schema_version")->as_int64(), 1);
    // The migration returns a new attempt and leaves its argument as it was.
    EXPECT_TRUE(legacy.get("paper")->as_map().empty());

    Value other = attempt;
    other.as_map().set("subject_code", "14");
    Value broken = attempt;
    // A list is damage and is refused, unlike the empty map above, which leads to a build.
    broken.as_map().set("paper", Value::list());
    Value mismatched = attempt;
    // The attempt now lists 45 ids against the 46 in its paper.
    mismatched.as_map().find("question_ids")->items().pop_back();
    EXPECT_EQ(refusal([&] { migrate_python_attempt(other, catalog); }), "考试存档不属于二级Python");
    EXPECT_EQ(refusal([&] { migrate_python_attempt(broken, catalog); }), "考试存档的试卷快照类型已损坏");
    EXPECT_EQ(refusal([&] { migrate_python_attempt(mismatched, catalog); }), "考试存档题号与试卷快照不一致");
}

} // namespace
} // namespace zedo::mock_exam
