/*
 * Checks the practice scorer, which finds its interpreter through an environment lookup and takes
 * its points directly from a JSON object. Each test writes scripts into the candidate folder,
 * scores them and reads rows and totals. An interpreter that is missing or cannot start costs only
 * the conditions that need a run, whereas faulty points make the whole call throw a ValueError.
 */
#include "scoring_fixture.h"

#include "base/errors.h"
#include "subjects/python/practice_scoring.h"

namespace {

using namespace zedo::subjects;
using zedo::base::Value;
using zedo::testing::env_of;
namespace fs = std::filesystem;

class PracticeScorer : public zedo::testing::PythonScoringFixture {
protected:
    // Each call builds a new scorer, so no interpreter choice carries over from one call to the
    // next. The points are wrapped into an object because the scorer expects them under that key.
    PythonScoringResult practice(const std::string& points, std::map<std::string, std::string> env)
    {
        PythonPracticeScorer scorer(m_dir.path(), env_of(std::move(env)));
        return scorer.score(zedo::base::json::parse("{\"points\": " + points + "}"), m_folder);
    }
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(PracticeScorer, MissingOrBrokenInterpretersFailTheConditionOnly)
{
    write("a.py", "print('ok')\n");
    const char* points = R"j([
        {"point_id": 1, "score": 1, "target_file": "a.py", "conditions": ["print"]},
        {"point_id": 2, "score": 2, "target_file": "a.py", "condition_type": "代码验证题", "conditions": ["ok"]}
    ])j";
    // With an empty environment no interpreter is found. The source point still earns 1; the run
    // point fails and names the reason.
    PythonScoringResult missing = practice(points, {});
    EXPECT_EQ(missing.score, 1.0);
    EXPECT_TRUE(contains(missing.rows[1].candidate, "未找到 Python 3.5.3，请确认学生电脑已安装考试指定版本。"));

    // An interpreter that passed the probe and then went away cannot start the program: the condition says why.
    const std::string vanishing = zedo::testing::write_python_standin(m_dir / "vanishing35").string();
    PythonPracticeScorer scorer(m_dir.path(), env_of({{"ZEDO_STUDENT_PYTHON", vanishing}}));
    // Asking for the command first makes the scorer settle on this interpreter while it exists.
    // Deleted before this call, it would be reported as not found instead of failing to start.
    ASSERT_EQ(scorer.student_command(), PythonCommand{vanishing});
    fs::remove(vanishing);
    PythonScoringResult failed =
        scorer.score(zedo::base::json::parse(std::string("{\"points\": ") + points + "}"), m_folder);
    EXPECT_EQ(failed.rows[1].result, "错误");
    EXPECT_TRUE(contains(failed.rows[1].candidate, "运行结果：运行出错：")) << failed.rows[1].candidate;

    PythonScoringResult scored = practice(points, {{"ZEDO_PYTHON35", m_python}});
    EXPECT_EQ(scored.score, 3.0);
    EXPECT_EQ(scored.max_score, 3.0);
}

TEST_F(PracticeScorer, EmptyAndFaultyConfigurations)
{
    PythonPracticeScorer scorer(m_dir.path(), env_of({}));
    // An absent list of points is treated like an empty one: no rows, a maximum of 0 and no error.
    PythonScoringResult empty = scorer.score(zedo::base::json::parse("{}"), m_folder);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.max_score, 0.0);
    EXPECT_EQ(scorer.score(zedo::base::json::parse(R"j({"points": []})j"), m_folder).max_score, 0.0);
    auto fault = [&](const char* config) {
        try {
            scorer.score(zedo::base::json::parse(config), m_folder);
        } catch (const zedo::base::ValueError& error) {
            return std::string(error.what());
        }
        return std::string("<no error>");
    };
    EXPECT_EQ(fault(R"j({"points": [5]})j"), "评分点配置无效");
    EXPECT_EQ(fault(R"j({"points": [{"score": "many"}]})j"), "评分点分值无效");
    // Branch scores are checked before anything runs.
    EXPECT_EQ(fault(R"j({"points": [{"score": 1, "target_file": "x.py", "condition_type": "代码验证题"},
                                    {"score": 1, "alternative_score_mode": "max", "alternatives": [{"score": 2}]}]})j"),
              "分支1分值超过评分点满分");
}

TEST_F(PracticeScorer, SharesTheRulesOfTheCore)
{
    write("w.py", "open('out.txt', 'w', encoding='gbk').write('成绩：优')\nprint(input())\n");
    // The first point needs both the echoed input and the GBK output file. The second earns 3 from
    // its passing branch, since the one worth 5 does not match. The third passes in mode 独立
    // although only print of its two conditions is found.
    PythonScoringResult result = practice(R"j([
        {"score": 3, "target_file": "w.py", "condition_type": "代码验证题", "stdin": "甲乙",
         "conditions": ["甲乙"], "output_files": [{"path": "out.txt", "conditions": ["成绩：优"]}]},
        {"score": 5, "target_file": "w.py", "alternative_score_mode": "max",
         "alternatives": [{"score": 3, "conditions": ["open("]}, {"score": 5, "conditions": ["missing"]}]},
        {"score": 1, "target_file": "w.py", "mode": "独立", "conditions": ["print", "nothing"]}
    ])j",
                                          {{"ZEDO_PYTHON35", m_python}});
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    EXPECT_TRUE(contains(result.rows[0].candidate, "输出文件 out.txt：\n成绩：优"));
    EXPECT_EQ(result.rows[1].earned.as_int64(), 3);
    EXPECT_EQ(result.rows[2].result, "正确");
    // The sum is 3 + 3 + 1, out of a possible 9.
    EXPECT_EQ(result.score, 7.0);
}

} // namespace
