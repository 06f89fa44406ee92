/*
 * Runs small student scripts through the operation scorer and checks the rows, totals and messages
 * that come back. A typical test writes scripts into the candidate folder, passes the points as
 * JSON to the score helper and reads the rows in the order of the points. Within one call, points
 * with the same script, input and start-up policy share a run, so their order and input matter.
 * Two kinds of failure are kept apart: a wrong answer gives a failed row with its reason in the
 * candidate text, while an invalid point layout, an unusable interpreter or a cancellation throws
 * and ends the whole call.
 */
#include "scoring_fixture.h"
#include "support/temp_dir.h"

#include "base/errors.h"
#include "platform/process.h"
#include "subjects/json_file.h"
#include "subjects/python/scoring_core.h"
#include "subjects/python/scoring_detail.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace zedo::subjects;
using zedo::base::Value;
using zedo::testing::PythonScoringFixture;
namespace fs = std::filesystem;

using OperationScorer = PythonScoringFixture;

// A last line without a line end is counted too. A file that cannot be opened gives 0, so a
// missing runs.txt reads as no run at all.
std::size_t line_count(const fs::path& file)
{
    std::ifstream in(file);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(OperationScorer, MatchesOutputAndRunsEachInputOnce)
{
    // Every run leaves a line in runs.txt, so the number of lines is the number of runs.
    write("sum.py", "open('runs.txt', 'a').write('run\\n')\n"
                    "a = int(input())\nb = int(input())\nprint('和为', a + b)\n");
    // Point 1 names no condition type and is checked against the source text, so it starts
    // nothing. The others run the script: 3 and 4 give 7, while 10 and 5 give 15.
    PythonScoringResult result = score(R"j([
        {"point_id": 1, "score": 1, "target_file": "sum.py", "conditions": ["int(input())"]},
        {"point_id": 2, "score": 2, "target_file": "sum.py", "condition_type": "代码验证题",
         "stdin": "3\n4", "conditions": ["和为 7"]},
        {"point_id": 3, "score": 2, "target_file": "sum.py", "condition_type": "代码验证题",
         "stdin": "3\n4", "match_type": "regex", "conditions": ["和为\\s+7$"]},
        {"point_id": 4, "score": 2, "target_file": "sum.py", "condition_type": "代码验证题",
         "stdin": "10\n5", "match_type": "equals", "output_stream": "stdout",
         "join_stdout_lines": true, "conditions": ["和为 15"]},
        {"point_id": 5, "score": 3, "target_file": "sum.py", "condition_type": "代码验证题",
         "stdin": "10\n5", "eof_input_returns_empty": true, "conditions": ["和为 15"]}
    ])j");
    // A wrong row count stops the test here, before the rows are read by index.
    ASSERT_EQ(result.rows.size(), 5u);
    for (const PythonScoringRow& row : result.rows) {
        EXPECT_EQ(row.result, "正确") << row.candidate;
    }
    // All five points pass, so 1 + 2 + 2 + 2 + 3 gives the full 10.
    EXPECT_EQ(result.score, 10.0);
    EXPECT_EQ(result.max_score, 10.0);
    EXPECT_EQ(line_count(m_folder / "runs.txt"), 3u); // points 2 and 3 share a run; 5 is another start-up policy
    EXPECT_TRUE(contains(result.rows[1].candidate, "测试输入：\n3\n4\n\n运行输出：\n和为 7"));
    EXPECT_EQ(result.rows[1].standard, "分支1（通过）\n包含：和为 7");
}

TEST_F(OperationScorer, ReadsTheRulesFileOfAPaperQuestionAndReportsProgress)
{
    write("hello.py", "print('hello')\n");
    // The folder name 77 is the internal_id inside the payload; the scorer has to take it from
    // there to find these rules.
    const fs::path rules = m_dir / "assets/scoring/python_2/basic_operation/77/scoring.json";
    fs::create_directories(rules.parent_path());
    std::ofstream(rules) << R"j({"points": [{"score": 2, "target_file": "hello.py", "conditions": ["hello"]},
                                          {"score": 3, "target_file": "hello.py", "conditions": ["absent"]}]})j";
    // A frozen paper question: the record sits in `payload`; a null `scoring_config` falls back to the file.
    Value paper = zedo::base::json::parse(R"j({"payload": {"internal_id": 77, "question_type": "基本操作题"},
                                               "scoring_config": null})j");
    PythonOperationScorer scorer(m_dir.path(), PythonCommand{m_python}, zedo::testing::env_of({}));
    std::vector<std::string> progress;
    PythonScoringResult result =
        scorer.score(paper, m_folder, [&](int, int, const std::string& text) { progress.push_back(text); });
    // hello occurs in the source and earns 2. The word absent does not, so its 3 points count only
    // towards the maximum of 5.
    EXPECT_EQ(result.score, 2.0);
    EXPECT_EQ(result.max_score, 5.0);
    EXPECT_EQ(progress, (std::vector<std::string>{"正在评分：1/2", "正在评分：2/2"}));
    EXPECT_EQ(result.to_value().get("rows")->items()[1].get("result")->as_text(), "错误");
}

TEST_F(OperationScorer, ReadingPastTheInputFailsUnlessEofReturnsEmpty)
{
    write("helper.py", "GREETING = 'hi'\n");
    // The script reads twice but gets one line of input. It also prints its argument list, so the
    // check covers what a student program sees as sys.argv and whether it can import a helper
    // beside it.
    write("two.py", "import sys\nfrom helper import GREETING\n"
                    "first = input()\nsecond = input()\n"
                    "print(GREETING, repr(first), repr(second), len(sys.argv), sys.argv[0].endswith('two.py'))\n");
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "two.py", "condition_type": "代码验证题", "stdin": "one", "conditions": ["hi"]},
        {"score": 1, "target_file": "two.py", "condition_type": "代码验证题", "stdin": "one",
         "eof_input_returns_empty": true, "conditions": ["hi 'one' '' 1 True"]}
    ])j");
    // Without the option the second input() raises EOFError, so nothing is printed and the exit
    // code is 1.
    EXPECT_EQ(result.rows[0].result, "错误");
    EXPECT_TRUE(contains(result.rows[0].candidate, "EOFError")) << result.rows[0].candidate;
    EXPECT_TRUE(contains(result.rows[0].candidate, "\n\n程序退出码：1"));
    // With the option the second read gives an empty string. The expected text also shows that the
    // start-up program leaves one argument, ending in two.py, just as a direct start would.
    EXPECT_EQ(result.rows[1].result, "正确") << result.rows[1].candidate;
}

TEST_F(OperationScorer, ATimeOutIsRecordedAndReused)
{
    // The program leaves a grandchild behind; the time-out must end the whole tree.
    write("slow.py", "import subprocess, time\np = subprocess.Popen(['sleep', '30'])\n"
                     "open('child.txt', 'w').write(str(p.pid))\ntime.sleep(30)\n");
    // A steady clock is used because a change of the system time must not affect the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "slow.py", "condition_type": "代码验证题", "timeout": 2, "conditions": ["x"]},
        {"score": 1, "target_file": "slow.py", "condition_type": "代码验证题", "timeout": 2, "conditions": ["y"]}
    ])j");
    // Both sleeps last 30 seconds, so staying under 10 shows that scoring did not wait for the
    // program or its child to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    for (const PythonScoringRow& row : result.rows) {
        EXPECT_TRUE(contains(row.candidate, "测试输入：\n（无）\n\n运行结果：运行超时")) << row.candidate;
    }
    std::ifstream child_file(m_folder / "child.txt");
    long child = 0;
    child_file >> child;
    // If the file is missing or holds no number, the value is 0, and the checks below would not be
    // about the grandchild.
    ASSERT_GT(child, 0);
    // Gives the grandchild time to disappear. The 2000 steps of 10 ms make about 20 seconds, which
    // after a time-out of 2 seconds still ends before the 30-second sleep would finish by itself.
    // A grandchild that was not killed would therefore still be found running.
    for (int i = 0; i < 2000 && zedo::platform::process_running(child); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(zedo::platform::process_running(child));
}

TEST_F(OperationScorer, ANonZeroExitFailsTheCondition)
{
    write("exit.py", "print('partial')\nraise SystemExit(3)\n");
    write("quiet.py", "raise SystemExit(4)\n");
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "exit.py", "condition_type": "代码运行题", "conditions": ["partial"]},
        {"score": 1, "target_file": "quiet.py", "condition_type": "代码验证题", "compare_execution_exit_code": true,
         "conditions": ["4"]}
    ])j");
    // The expected word was printed, yet the row fails, because exit code 3 outweighs matching
    // output.
    EXPECT_EQ(result.rows[0].result, "错误");
    EXPECT_TRUE(contains(result.rows[0].candidate, "运行输出：\npartial\n\n程序退出码：3"));
    EXPECT_FALSE(contains(result.rows[0].candidate, "测试输入")); // other run types show no input
    // The script prints nothing, so the exit code it is compared by is shown, followed by the
    // usual closing line with the same code.
    EXPECT_TRUE(contains(result.rows[1].candidate, "程序退出码：4\n\n程序退出码：4"));
}

TEST_F(OperationScorer, ChecksOutputFilesWithTheEncodingSequence)
{
    // The text file is written in GBK, so reading it as UTF-8 alone would not find the Chinese
    // condition. The second file starts with the byte FF, which can begin neither a UTF-8 nor a
    // GBK character.
    write("write.py", "open('结果.txt', 'w', encoding='gbk').write('第一行\\n词频：发展\\n')\n"
                      "open('bad.bin', 'wb').write(b'\\xff\\xfe\\xff')\nprint('done')\n");
    // All six points expect the output done, which the script does print, so the differences
    // between the rows come from their output_files entries alone. The points run in the same
    // folder and need the files the script leaves there.
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "write.py", "condition_type": "代码验证题", "conditions": ["done"],
         "output_files": [{"path": "结果.txt", "conditions": ["词频：发展"]}]},
        {"score": 1, "target_file": "write.py", "condition_type": "代码验证题", "conditions": ["done"],
         "output_files": [{"path": "结果.txt", "file_text_query": {"mode": "line", "row": 2}, "match_type": "equals",
                           "conditions": ["词频：发展"]}]},
        {"score": 1, "target_file": "write.py", "condition_type": "代码验证题", "conditions": ["done"],
         "output_files": [{"path": "missing.txt", "conditions": ["x"]}]},
        {"score": 1, "target_file": "write.py", "condition_type": "代码验证题", "conditions": ["done"],
         "output_files": [{"path": "bad.bin", "conditions": ["x"]}]},
        {"score": 1, "target_file": "write.py", "condition_type": "代码验证题", "conditions": ["done"],
         "output_files": [{"path": "../结果.txt", "conditions": ["x"]}]},
        {"score": 1, "target_file": "write.py", "condition_type": "代码验证题", "conditions": ["done"],
         "output_files": [{"path": "结果.txt", "conditions": ["第二行"]}]}
    ])j");
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    EXPECT_TRUE(contains(result.rows[0].candidate, "输出文件 结果.txt：\n第一行\n词频：发展"));
    // The query picks row 2 only. Comparing the whole two-line file by equals would fail.
    EXPECT_EQ(result.rows[1].result, "正确") << result.rows[1].candidate;
    EXPECT_TRUE(
        contains(result.rows[2].candidate, "运行输出：\ndone\n\n输出文件不存在：")); // even though output matched
    EXPECT_TRUE(contains(result.rows[3].candidate, "输出文件编码解码失败："));
    EXPECT_TRUE(contains(result.rows[4].candidate, "输出文件路径不在考生文件夹内：../结果.txt"));
    EXPECT_TRUE(contains(result.rows[5].candidate, "输出文件 结果.txt 未命中：第二行"));
    // Rows 2 to 5 each fail for a different file reason: missing, undecodable, outside the folder,
    // and text not found. Matching program output earns no part of the score.
    for (std::size_t i = 2; i < result.rows.size(); ++i) {
        EXPECT_EQ(result.rows[i].earned.as_int64(), 0);
    }
    // An unknown encoding name is a mistake in the rules, not in the student's answer, so it
    // throws instead of producing a failed row.
    EXPECT_THROW(score(R"j([{"score": 1, "target_file": "write.py", "condition_type": "代码验证题",
                            "conditions": ["done"], "output_files": [{"path": "结果.txt", "encoding": "klingon"}]}])j"),
                 zedo::base::ValueError);
}

TEST_F(OperationScorer, RefusesTargetsOutsideTheCandidateFolder)
{
    std::ofstream(m_dir / "outside.py") << "secret = 1\n";
    // This must stand before the link is made, since the rest of the test depends on symbolic
    // links.
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(m_dir / "outside.py", m_folder / "link.py");
    // The temporary folder differs from run to run, so the absolute path is spliced into the JSON
    // between two raw strings.
    const std::string absolute = (m_dir / "outside.py").string();
    // Covers four ways out of the folder: a parent path, a link inside the folder that leads
    // outside, an absolute path, and a parent path in a point that would run the script.
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "../outside.py", "conditions": ["secret"]},
        {"score": 1, "target_file": "link.py", "conditions": ["secret"]},
        {"score": 1, "target_file": ")j" +
                                       absolute + R"j(", "conditions": ["secret"]},
        {"score": 1, "target_file": "../outside.py", "condition_type": "代码验证题", "conditions": ["x"]}
    ])j");
    for (const PythonScoringRow& row : result.rows) {
        EXPECT_EQ(row.result, "错误");
        EXPECT_TRUE(contains(row.candidate, "作答文件路径不在考生文件夹内")) << row.candidate;
        // The refusal must come before the content is shown; a failed row that still printed the
        // outside file would give it away.
        EXPECT_FALSE(contains(row.candidate, "secret = 1"));
    }
    EXPECT_FALSE(fs::exists(m_dir / "runs.txt"));
}

TEST_F(OperationScorer, RegexConditionsAndSourceCaptures)
{
    write("src.py", "a1b22\n# x = 5\nvalue = 42\n");
    // The first pattern may match nothing. In a1b22 it captures 1, then an empty text at b, then
    // 22, and the expected text has a blank line between the two numbers. The second point spells
    // its match type in capitals with a trailing blank and must still be treated as regex.
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "src.py", "source_capture_regex": "(\\d*)", "conditions": ["1\n\n22"]},
        {"score": 1, "target_file": "src.py", "match_type": "REGEX ", "conditions": ["value\\s*=\\s*4\\d"]},
        {"score": 1, "target_file": "src.py", "match_type": "regex", "conditions": ["(unclosed"]},
        {"score": 1, "target_file": "src.py", "ignore_full_line_comments": true, "mode": "非", "conditions": ["x = 5"]}
    ])j");
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    EXPECT_EQ(result.rows[1].result, "正确");
    EXPECT_EQ(result.rows[1].standard, "分支1（通过）\n正则：value\\s*=\\s*4\\d");
    // An invalid pattern becomes a message in its own row, and the point after it is still scored.
    EXPECT_TRUE(contains(result.rows[2].candidate, "评分正则表达式错误："));
    // The only x = 5 stands in a full-line comment. With such lines ignored the text is absent,
    // which is what the mode 非 asks for.
    EXPECT_EQ(result.rows[3].result, "正确");
}

TEST_F(OperationScorer, LargeFilesAreShownCutAndHugeOnesRefused)
{
    // The marker is placed after 100 KiB of filler, so it lies beyond the part that is shown but
    // within the part that is searched.
    write("big.py", std::string(100 * 1024, 'a') + "\nmarker = 1\n");
    // One byte over the limit is the smallest size that must be refused.
    write("huge.py", std::string(kMaxStudentFileBytes + 1, '#'));
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "big.py", "conditions": ["marker = 1"]},
        {"score": 1, "target_file": "huge.py", "conditions": ["#"]}
    ])j");
    EXPECT_EQ(result.rows[0].result, "正确");
    // The extra 1024 bytes leave room for headings and notes around the cut text.
    EXPECT_LT(result.rows[0].candidate.size(), detail::kCandidatePreviewBytes + 1024);
    EXPECT_FALSE(contains(result.rows[0].candidate, "marker = 1"));
    EXPECT_EQ(result.rows[1].result, "错误");
    // On failure only the first 200 bytes are printed, so a file that was shown after all does not
    // flood the test log.
    EXPECT_TRUE(contains(result.rows[1].candidate, "file is larger than")) << result.rows[1].candidate.substr(0, 200);
}

TEST_F(OperationScorer, WithoutAnInterpreterOnlyRunsFail)
{
    write("a.py", "print(1)\n");
    // An empty command stands for no interpreter. Source checks need none, so this point still
    // earns its score.
    PythonScoringResult source_only =
        score(R"j([{"score": 1, "target_file": "a.py", "conditions": ["print"]}])j", "1", PythonCommand{});
    EXPECT_EQ(source_only.score, 1.0);
    const char* run = R"j([{"score": 1, "target_file": "a.py", "condition_type": "代码验证题", "conditions": ["1"]}])j";
    try {
        score(run, "1", PythonCommand{});
        // Reached only if score returns normally. ADD_FAILURE throws nothing, so the catch below
        // does not hide it.
        ADD_FAILURE() << "a run without an interpreter must fail the call";
    } catch (const PythonScoringRuntimeError& error) {
        EXPECT_STREQ(error.what(), "未找到可用的 Python 解释器，无法评分");
    }
    try {
        score(run, "1", PythonCommand{(m_dir / "no-such-python").string()});
        ADD_FAILURE() << "an interpreter that cannot start must fail the call";
    } catch (const PythonScoringRuntimeError& error) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(std::string(error.what()).rfind("Python解释器无法运行：", 0), 0u);
    }
}

TEST_F(OperationScorer, RetainedOutputQueriesUseTheRunCache)
{
    write("menu.py", "print('Apple pie')\nprint('Banana')\n");
    // Each group gives one truth value. Without regard to case, apple is found in Apple pie and
    // cherry is nowhere, which gives True|False.
    const char* query = R"j("cached_output_find": {"groups": [["apple"], ["cherry"]], "case_sensitive": false,
                             "ignore_ascii_spaces": false})j";
    // The order of the points is the test. The first query comes before any run and fails; the
    // Banana point then runs the script with no input, and the third point can query that run. The
    // last one names another input, for which no run was completed, so it must not borrow the
    // existing output.
    PythonScoringResult result = score(std::string(R"j([
        {"score": 1, "target_file": "menu.py", "condition_type": "代码验证题", )j") +
                                       query + R"j(, "conditions": ["True|False"]},
        {"score": 1, "target_file": "menu.py", "condition_type": "代码验证题", "conditions": ["Banana"]},
        {"score": 1, "target_file": "menu.py", "condition_type": "代码验证题", )j" +
                                       query + R"j(, "conditions": ["True|False"]},
        {"score": 1, "target_file": "menu.py", "condition_type": "代码验证题", "stdin": "other", )j" +
                                       query +
                                       R"j(, "conditions": ["True|False"]}
    ])j");
    EXPECT_EQ(result.rows[0].result, "错误");
    EXPECT_TRUE(contains(result.rows[0].candidate, "查询上次输出结果不可用：本题尚无已保留的运行缓存。"));
    EXPECT_EQ(result.rows[2].result, "正确") << result.rows[2].candidate;
    EXPECT_TRUE(contains(result.rows[2].candidate, "查询上次输出结果：True|False"));
    EXPECT_TRUE(contains(result.rows[3].candidate, "缺少本题同输入的已完成运行结果"));
}

TEST_F(OperationScorer, BranchesAndTheParallelRelation)
{
    write("b.py", "x = 1\n");
    // The first point takes the best passing branch: x = 1 is worth 2, y is not found, and x is
    // worth 1, so it earns 2 of 3. The points p3 and p4 then have the same condition and differ
    // only in what they depend on.
    PythonScoringResult result = score(R"j([
        {"point_id": "p1", "score": 3, "target_file": "b.py", "alternative_score_mode": "max",
         "alternatives": [{"score": 2, "conditions": ["x = 1"]}, {"score": 3, "conditions": ["y"]},
                          {"score": 1, "conditions": ["x"], "description": "宽松"}]},
        {"point_id": "p2", "score": 2, "target_file": "b.py", "conditions": ["nothing"]},
        {"point_id": "p3", "score": 1, "target_file": "b.py", "conditions": ["x"], "relation_mode": "并联关系",
         "depends_on": "p2"},
        {"point_id": "p4", "score": 1, "target_file": "b.py", "conditions": ["x"], "relation_mode": "并联关系",
         "depends_on": "p1"},
        {"point_id": "p5", "score": 1, "target_file": "b.py", "mode": "非"},
        {"point_id": "p6", "score": 1, "target_file": "b.py"}
    ])j");
    const PythonScoringRow& branches = result.rows[0];
    EXPECT_EQ(branches.earned.as_int64(), 2);
    EXPECT_EQ(branches.mode, "或");
    // The row counts as passed although it earned 2 of 3; the earned value, not the result text,
    // tells the amount.
    EXPECT_EQ(branches.result, "正确");
    ASSERT_TRUE(branches.branch_details);
    EXPECT_EQ(branches.branch_details->items().size(), 3u);
    EXPECT_TRUE(contains(branches.standard, "分支2（未通过，分值3）\n包含：y\n\n分支3（通过，分值1）"));
    // The condition of p3 itself matches. It loses its score only because p2 earned nothing.
    EXPECT_EQ(result.rows[2].earned.as_int64(), 0);
    EXPECT_EQ(result.rows[2].result, "错误");
    EXPECT_TRUE(contains(result.rows[2].candidate, "\n并联依赖 p2 未得分，本评分点自动不得分。"));
    EXPECT_EQ(result.rows[3].earned.as_int64(), 1); // its dependency earned a partial branch score
    EXPECT_EQ(result.rows[4].result, "正确");       // "非" without conditions passes
    EXPECT_EQ(result.rows[5].result, "错误");       // "与" without conditions fails
    EXPECT_TRUE(contains(result.rows[5].candidate, "未生成作答结果"));
    // The sum is 2 for p1 and 1 each for p4 and p5. The maximum is 3 + 2 + 1 + 1 + 1 + 1 = 9.
    EXPECT_EQ(result.score, 4.0);
    EXPECT_EQ(result.max_score, 9.0);
}

TEST_F(OperationScorer, CombinedChecks)
{
    write("inc.py", "print(int(input()) + 1)\n");
    // Each runtime check has its own input and both must hold: 1 gives 2, and 41 gives 42. The
    // second point combines two source checks, one of them without regard to case.
    PythonScoringResult result = score(R"j([
        {"score": 2, "target_file": "inc.py", "condition_type": "代码验证题",
         "runtime_all_of_checks": [{"stdin": "1", "conditions": ["2"]}, {"stdin": "41", "conditions": ["42"]}]},
        {"score": 1, "target_file": "inc.py",
         "all_of_checks": [{"conditions": ["int("]}, {"conditions": ["PRINT"], "case_sensitive": false}]}
    ])j");
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    EXPECT_TRUE(contains(result.rows[0].candidate, "测试输入：\n41"));
    EXPECT_EQ(result.rows[1].result, "正确");
    // Returns the message of the ValueError, or a marker text if nothing was thrown, so a missing
    // error shows up as a plain text difference. Other exception types pass through and fail the
    // test.
    auto fault = [&](const char* points) {
        try {
            score(points);
        } catch (const zedo::base::ValueError& error) {
            return std::string(error.what());
        }
        return std::string("<no error>");
    };
    // The check list is valid by itself; the conditions next to it make the point ambiguous, so it
    // is refused.
    EXPECT_EQ(fault(R"j([{"score": 1, "target_file": "inc.py", "condition_type": "代码验证题", "conditions": ["2"],
                          "runtime_all_of_checks": [{"stdin": "1", "conditions": ["2"]}]}])j"),
              "评分点多输入组合配置无效");
    EXPECT_EQ(fault(R"j([{"score": 1, "target_file": "inc.py", "all_of_checks": [{"conditions": []}]}])j"),
              "评分点组合条件配置无效");
    // An output stream choice together with the negated mode 非 is refused before scoring.
    EXPECT_EQ(fault(R"j([{"score": 1, "target_file": "inc.py", "condition_type": "代码验证题", "mode": "非",
                          "output_stream": "stdout", "conditions": ["2"]}])j"),
              "评分输出流仅支持明确的正向组合逻辑");
}

TEST_F(OperationScorer, QuestionSpecificTargetAndTopTenCheck)
{
    // For question 20054 this target name gives way to PY102.py when that file exists, and is used
    // itself when it does not. Question 20055 has no such replacement, so it keeps the old name
    // although both files are there.
    write("001参考答案.py", "old = 1\n");
    const char* target = R"j([{"score": 1, "target_file": "001参考答案.py", "conditions": ["= 1"]}])j";
    EXPECT_EQ(score(target, "20054").rows[0].target_file, "001参考答案.py"); // only the old name exists
    write("PY102.py", "new = 1\n");
    EXPECT_EQ(score(target, "20054").rows[0].target_file, "PY102.py");
    EXPECT_EQ(score(target, "20055").rows[0].target_file, "001参考答案.py");

    // Ten pairs, of which the first seven are above 6 and the last three are exactly 6. Only those
    // three places may be filled by different words with the same count.
    const std::string line = "2019：发展:17，改革:17，推进:15，加强:10，创新:9，企业:8，提高:7，全面:6，建设:6，重大:6";
    write("freq.py", "print('词频统计')\nprint('" + line + "')\n");
    // Nine pairs are right, but the tenth has the count 5 and so cannot belong to the first ten.
    write("wrong.py",
          "print('2019：发展:17，改革:17，推进:15，加强:10，创新:9，企业:8，提高:7，全面:6，建设:6，取得:5')\n");
    const char* points = R"j([
        {"point_id": 2197905, "score": 6, "target_file": "freq.py", "condition_type": "代码运行题",
         "conditions": ["重大:6"]},
        {"point_id": 2197905, "score": 6, "target_file": "wrong.py", "condition_type": "代码运行题",
         "conditions": ["重大:6"]}
    ])j";
    PythonScoringResult result = score(points, "21979");
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    // The standard text describes the special check instead of the condition 重大:6 from the rules.
    EXPECT_TRUE(contains(result.rows[0].standard, "包含：2019年前10词频完整正确，6次同频词中任选3个"));
    EXPECT_EQ(result.rows[1].result, "错误");
    // Order, blanks and ASCII punctuation do not matter, and 深化 is accepted in place of 建设 because
    // both have the count 6.
    EXPECT_TRUE(top_ten_frequency_line_present(
        " 2019 : 重大:6, 发展:17,改革:17 ,推进:15,加强:10,创新:9,企业:8,提高:7,全面:6,深化: 6 "));
    // An eleventh pair is refused even though its count is 6.
    EXPECT_FALSE(top_ten_frequency_line_present(line + "，实施:6"));
    // 全面 appears twice, so the ten pairs hold only nine different words.
    EXPECT_FALSE(top_ten_frequency_line_present("2019：发展:17，改革:17，推进:15，加强:10，创新:9，企业:8，提高:7，"
                                                "全面:6，建设:6，全面:6"));
}

TEST_F(OperationScorer, RetriesWithAnInterpreterThatHasJieba)
{
    fs::create_directories(m_dir / "site");
    std::ofstream(m_dir / "site/jieba.py") << "def lcut(text):\n    return list(text)\n";
    const std::string with_jieba = zedo::testing::write_python_standin(m_dir / "with-jieba", "3.5.2",
                                                                       "export PYTHONPATH=" + (m_dir / "site").string())
                                       .string();
    write("cut.py", "import jieba\nprint('/'.join(jieba.lcut(input())))\n");
    // The scorer starts with an interpreter that is not given the module folder; the one that can
    // import it is known only through the environment lookup.
    PythonOperationScorer scorer(m_dir.path(), PythonCommand{m_python},
                                 zedo::testing::env_of({{"ZEDO_PYTHON35", with_jieba}}));
    PythonScoringResult result = scorer.score(question(R"j([
        {"score": 1, "target_file": "cut.py", "condition_type": "代码验证题", "stdin": "你好", "conditions": ["你/好"]}
    ])j"),
                                              m_folder);
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    // The failed first attempt must leave no trace: the row shows the output of the retry alone.
    EXPECT_FALSE(contains(result.rows[0].candidate, "No module named"));
}

TEST_F(OperationScorer, TheChildEnvironmentAndOutputAreBounded)
{
    // Set in the real process environment, not in the lookup map, because this is what a child
    // process would inherit by default.
    setenv("KARVO_ZEDO_HEALTH_FILE", "/tmp/health-marker", 1);
    write("env.py", "import os\nprint('health', os.environ.get('KARVO_ZEDO_HEALTH_FILE'))\n");
    // Writes 3 MiB and then a marker, so the marker can appear only if the output is kept in full.
    write("flood.py", "import sys\nsys.stdout.write('y' * (3 * 1024 * 1024))\nprint('tail-marker')\n");
    PythonScoringResult result = score(R"j([
        {"score": 1, "target_file": "env.py", "condition_type": "代码验证题", "conditions": ["health None"]},
        {"score": 1, "target_file": "flood.py", "condition_type": "代码验证题", "conditions": ["yyy"]}
    ])j");
    unsetenv("KARVO_ZEDO_HEALTH_FILE");
    EXPECT_EQ(result.rows[0].result, "正确") << result.rows[0].candidate;
    EXPECT_EQ(result.rows[1].result, "正确");
    // The kept output is limited to about 1 MiB; the 4096 bytes allow for the text around it. The
    // condition still passes on the part that was kept.
    EXPECT_LT(result.rows[1].candidate.size(), 1024u * 1024u + 4096u);
    EXPECT_FALSE(contains(result.rows[1].candidate, "tail-marker"));
}

TEST_F(OperationScorer, CancellingKillsTheRunningChild)
{
    // CPython closes the unnamed file object at the end of the statement, so the number is on disk
    // before the long sleep begins.
    write("hang.py", "import os, time\nopen('pid.txt', 'w').write(str(os.getpid()))\ntime.sleep(60)\n");
    std::atomic<bool> cancel{false};
    // Cancelled once the child has written its number.
    const auto written = [this] {
        std::ifstream in(m_folder / "pid.txt");
        long pid = 0;
        // An empty or still unwritten file fails the extraction and counts as not written yet.
        return static_cast<bool>(in >> pid) && pid > 0;
    };
    // The flag is set even if the number never appears within about 20 seconds, so the scoring
    // call cannot hang until its own time-out of 120 seconds.
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && !written(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cancel = true;
    });
    PythonOperationScorer scorer(m_dir.path(), PythonCommand{m_python}, zedo::testing::env_of({}));
    std::vector<std::string> progress;
    const auto start = std::chrono::steady_clock::now();
    // EXPECT_THROW carries on after a failure, so the join below is reached. Leaving the test with
    // a joinable thread would terminate the program.
    EXPECT_THROW(scorer.score(
                     question(R"j([
        {"score": 1, "target_file": "hang.py", "conditions": ["time"]},
        {"score": 1, "target_file": "hang.py", "condition_type": "代码验证题", "timeout": 120, "conditions": ["x"]}
    ])j"),
                     m_folder, [&](int, int, const std::string& text) { progress.push_back(text); }, &cancel),
                 PythonScoringCancelled);
    canceller.join();
    // The bound lies below both the 60-second sleep and the 120-second time-out, so only the
    // cancellation can explain an earlier end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    // Only the first point is reported; the cancelled one never counts as progress.
    EXPECT_EQ(progress, std::vector<std::string>{"正在评分：1/2"});
    std::ifstream pid_file(m_folder / "pid.txt");
    long pid = 0;
    pid_file >> pid;
    ASSERT_GT(pid, 0);
    // There is no polling here, unlike in the time-out test: the child must already be gone when
    // the exception reaches the caller.
    EXPECT_FALSE(zedo::platform::process_running(pid));
}

} // namespace
