/*
 * Checks the text side of Python scoring: comparing expected with actual text, projecting source
 * code, file content or program output down to the part a rule asks for, and working out branch
 * scores. Rules come in as JSON, and the projections answer with plain text, so a yes or no comes
 * back as "True" or "False". Faulty rules raise an error whose message is compared in full, so
 * changing a message breaks these tests. Most tests run a table of cases for valid rules or
 * faults, and small local lambdas hide the parsing.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "base/regex.h"
#include "subjects/python/scoring_rules.h"

namespace {

using zedo::base::PatternError;
using zedo::base::Value;
using namespace zedo::subjects;

Value js(const char* text)
{
    return zedo::base::json::parse(text);
}

// Runs the call and hands back the message of a PatternError. Other exception types are not
// caught, so a fault raised as the wrong type fails the test instead of passing as a message.
std::string pattern_message(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PatternError& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(PythonScoringText, MatchesUnderTheComparisonOptions)
{
    struct Case {
        const char* expected;
        const char* actual;
        const char* type;
        const char* options;
        bool result;
    };
    // For contains and equals, the options are applied to both texts before they are compared:
    // with ignore_all_blanks, "a b" and "a\tb" both become "ab". A capture_regex first narrows the
    // actual text to group 1, so "total=42;" is compared as "42". A capture that gives no group 1
    // is a mismatch, not an error.
    const Case cases[] = {
        {"Print", "print(x)", "contains", "{}", false}, // case-sensitive unless false
        {"Print", "print(x)", "contains", R"j({"case_sensitive": false})j", true},
        {"Print", "print(x)", "contains", R"j({"case_sensitive": 0})j", false}, // only an explicit false folds
        {"a b", "a\tb", "contains", R"({"ignore_all_blanks": true})", true},
        {"ab", "a\r\n\v\fb", "equals", R"({"ignore_all_blanks": true})", true},
        {"甲乙", "甲，乙。", "equals", R"({"ignored_characters": "，。"})", true},
        {"x", "foo x bar", "equals", R"({"ignored_words": ["foo ", " bar"]})", true},
        {"x", "x", "equals", R"({"ignored_words": [""]})", false}, // malformed options give false
        {"x", "x", "equals", R"({"ignored_characters": 5})", false},
        {"a.b", "a\nb", "regex", "{}", true},                       // "." matches a line break
        {"A", "a", "regex", R"({"case_sensitive": false})", false}, // no option applies to regex
        {"a b", "ab", "regex", R"({"ignore_all_blanks": true})", false},
        {"42", "total=42;", "equals", R"j({"capture_regex": "total=(\\d+)"})j", true},
        {"x", "nothing", "contains", R"j({"capture_regex": "total=(\\d+)"})j", false},
        {"", "abc", "contains", R"({"capture_regex": "(z)?abc"})", false}, // group 1 took no part
        {"abc", "abc", "contains", R"({"capture_regex": "abc"})", false},  // no group at all
        {"abc", "abc", "contains", R"({"capture_regex": 3})", false},
        {"b", "abc", "unknown", "{}", true}, // any other type is contains
    };
    for (const Case& c : cases) {
        Value options = js(c.options);
        EXPECT_EQ(matches_scoring_text(c.expected, c.actual, c.type, &options), c.result)
            << c.expected << " / " << c.actual << " / " << c.options;
    }
    // Malformed options answer false, but a broken expected pattern must throw, so a faulty rule
    // is not mistaken for a wrong answer. No options at all is a valid argument.
    EXPECT_THROW(matches_scoring_text("(", "x", "regex", nullptr), PatternError);
}

TEST(PythonScoringText, ProjectsSourceBySelectors)
{
    // The blank lines, the indentation and the comment after code are deliberate: the selectors
    // below treat each of them in its own way.
    const std::string source = "# head\n  x = 1  # tail\n\nbegin\n  a = 2\n\n  b = 3\nend\nlast\n";
    auto project = [&](const char* options) {
        Value value = js(options);
        return source_text_for_scoring(source, &value);
    };
    // Drops "# head" with its line break, while the comment behind x = 1 stays because that line
    // also holds code.
    EXPECT_EQ(project(R"({"ignore_full_line_comments": true})"),
              "  x = 1  # tail\n\nbegin\n  a = 2\n\n  b = 3\nend\nlast\n");
    EXPECT_EQ(project(R"({"source_find_text": "a = 2"})"), "True");
    // The blanks are removed from the source but not from the text searched for: the source now
    // holds "a=2", so "a = 2" is no longer found.
    EXPECT_EQ(project(R"({"source_ignore_ascii_spaces": true, "source_find_text": "a = 2"})"), "False");
    // The line with the begin marker belongs to the region, the line with the end marker does not.
    EXPECT_EQ(project(R"({"source_region_selector": {"begin": "begin", "end": "end"}})"),
              "begin\n  a = 2\n\n  b = 3\n");
    // The marker matches although its line is indented, and the indentation is kept in the result.
    // Without an end marker the region runs to the end of the source.
    EXPECT_EQ(project(R"({"source_region_selector": {"begin": "b = 3"}})"), "  b = 3\nend\nlast\n");
    EXPECT_EQ(project(R"({"source_row_selector": {"begin": "begin", "row": 1}})"), "begin");
    // Rows count from the begin line as row 1 and skip blank lines: begin is 1, a = 2 is 2, the
    // empty line is passed over, and b = 3 is 3.
    EXPECT_EQ(project(R"({"source_row_selector": {"begin": "begin", "row": 3, "end": "end"}})"), "  b = 3");
    // The three matches each give their first group, joined by line breaks; the second group is
    // dropped.
    EXPECT_EQ(project(R"j({"source_capture_regex": "(\\w) = (\\d)"})j"), "x\na\nb");
    // Empty matches of the capture follow the dialect's find-all rule and join as empty lines.
    const Value digits = js(R"j({"source_capture_regex": "(\\d*)"})j");
    // Five matches: empty before a, "1", empty before b, "22", and empty at the end. An empty
    // match directly after a non-empty one counts, which is where the double line break comes
    // from.
    EXPECT_EQ(source_text_for_scoring("a1b22", &digits), "\n1\n\n22\n");
}

TEST(PythonScoringText, RefusesSourceSelectorFaults)
{
    // The marker begin occurs twice, so the uniqueness check can fail, while x occurs once and
    // works as a valid marker in the other cases.
    const std::string source = "begin\nx\nbegin\n";
    struct Case {
        const char* options;
        const char* message;
    };
    // Conflicting selectors are refused before any of them is applied. For rows starting at x, x
    // is row 1 and the second begin is row 2: row 3 is out of range, and row 2 with end marker
    // begin falls on the boundary. The pattern (q)?x does match, but its group takes no part,
    // which has a message apart from that for no match.
    const Case cases[] = {
        {R"j({"source_capture_regex": "(x)", "source_row_selector": {"begin": "x", "row": 1}})j",
         "源码行选择与源码正则捕获不能同时配置"},
        {R"({"source_find_text": "x", "source_region_selector": {"begin": "x"}})", "源码选择器不能同时配置"},
        {R"({"source_find_text": "  "})", "源码查找内容必须是非空字符串"},
        {R"({"source_region_selector": {"end": "x"}})", "源码区域选择必须包含开始标记"},
        {R"({"source_region_selector": {"begin": "a\nb"}})", "源码区域标记必须是非空单行字符串"},
        {R"({"source_region_selector": {"begin": "zz"}})", "源码区域开始标记缺失"},
        {R"({"source_region_selector": {"begin": "x", "end": "zz"}})", "源码区域结束标记缺失"},
        {R"({"source_row_selector": {"begin": "x"}})", "源码行选择配置必须包含开始标记与行号"},
        {R"({"source_row_selector": {"begin": "x", "row": true}})", "源码行号必须是从1开始的整数"},
        {R"({"source_row_selector": {"begin": "x", "row": 0}})", "源码行号必须是从1开始的整数"},
        {R"({"source_row_selector": {"begin": " ", "row": 1}})", "源码行标记必须是非空单行字符串"},
        {R"({"source_row_selector": {"begin": "begin", "row": 1}})", "源码开始标记缺失或不唯一"},
        {R"({"source_row_selector": {"begin": "x", "row": 3}})", "源码所选行超出范围"},
        {R"({"source_row_selector": {"begin": "x", "row": 2, "end": "begin"}})", "源码结束标记缺失或所选行超出边界"},
        {R"({"source_capture_regex": ""})", "源码捕获正则配置必须是非空字符串"},
        {R"({"source_capture_regex": "x"})", "源码捕获正则缺少第1捕获组"},
        {R"j({"source_capture_regex": "(q)"})j", "源码捕获正则没有匹配内容"},
        {R"({"source_capture_regex": "(q)?x"})", "源码正则匹配未产生第1捕获组内容"},
    };
    for (const Case& c : cases) {
        Value options = js(c.options);
        EXPECT_EQ(pattern_message([&] { source_text_for_scoring(source, &options); }), c.message) << c.options;
    }
}

TEST(PythonScoringText, AnswersFileTextQueries)
{
    struct Case {
        const char* content;
        const char* query;
        const char* result;
    };
    const Case cases[] = {
        {"a\r\nb", R"({"mode": "whole_text"})", "a\r\nb"},
        {"a\nb\n", R"({"mode": "line_count_at_most", "maximum": 2})", "True"},
        {"a\nb\nc", R"({"mode": "line_count_at_most", "maximum": 2})", "False"},
        {"a\r\nb\rc", R"({"mode": "line", "row": 3})", "c"},
        {"x\ny", R"({"mode": "first_line"})", "x"},
        {"a\r\nb", R"({"mode": "text_equals", "text": "a\nb", "normalize_line_endings": true})", "True"},
        {"Hello World\nsecond",
         R"({"mode": "literal_find", "text": "helloworld", "case_sensitive": false, "ignore_ascii_spaces": true})",
         "True"},
        {"one\nHello", R"({"mode": "literal_find", "text": "Hello", "case_sensitive": true,
                          "ignore_ascii_spaces": false, "row": 1})",
         "False"},
        {"cat dog cat cat", R"({"mode": "distinct_literals", "literals": ["cat", "dog", "cow"]})", "2"},
        {"a\nb\n", R"({"mode": "all", "queries": [{"mode": "line_count_at_most", "maximum": 2},
            {"mode": "literal_find", "text": "z", "case_sensitive": true, "ignore_ascii_spaces": false}]})",
         "False"},
    };
    for (const Case& c : cases) {
        Value query = js(c.query);
        EXPECT_EQ(file_text_for_scoring(c.content, &query), c.result) << c.query;
    }
    auto fault = [](const char* content, const char* text) {
        Value query = js(text);
        return pattern_message([&] { file_text_for_scoring(content, &query); });
    };
    EXPECT_EQ(pattern_message([] { file_text_for_scoring("x", nullptr); }), "文件文本与属性查询配置无效");
    EXPECT_EQ(fault("a\nb\n", R"({"mode": "line", "row": 3})"), "未找到指定行3文本");
    // Empty content has no lines at all, so even the first line is missing rather than empty.
    EXPECT_EQ(fault("", R"({"mode": "first_line"})"), "未找到指定行1文本");
    // An unknown extra field makes the query invalid; it is not silently ignored.
    EXPECT_EQ(fault("a", R"({"mode": "whole_text", "x": 1})"), "文件全文读取配置无效");
    EXPECT_EQ(fault("a", R"({"mode": "line", "row": false})"), "文件行属性查询配置无效");
    // The same line query is valid alone but not inside a combination. The queries combined in the
    // table above answer True or False, while a line query answers with text.
    EXPECT_EQ(fault("a", R"({"mode": "all", "queries": [{"mode": "line", "row": 1}]})"), "文件组合属性查询配置无效");
    EXPECT_EQ(fault("a", R"({"mode": "text_equals", "text": "a", "normalize_line_endings": false})"),
              "文件全文比较配置无效");
    EXPECT_EQ(fault("a", R"({"mode": "literal_find", "text": " ", "case_sensitive": true,
                             "ignore_ascii_spaces": true})"),
              "文件文字查找内容不能为空");
    EXPECT_EQ(fault("a", R"({"mode": "other"})"), "文件文字匹配查询配置无效");
    EXPECT_EQ(fault("a", R"({"mode": "distinct_literals", "literals": ["a", "a"]})"),
              "文件匹配备选必须为非空且不重复的字符串");
    // Both literals become "ab" once the spaces are gone, so uniqueness is checked again after
    // that step.
    EXPECT_EQ(fault("a", R"({"mode": "distinct_literals", "literals": ["a b", "ab"], "ignore_ascii_spaces": true})"),
              "文件匹配备选移除空格后不能为空或重复");
    // Flags must be real booleans; the number 1 is refused.
    EXPECT_EQ(fault("a", R"({"mode": "distinct_literals", "literals": ["a"], "ignore_ascii_spaces": 1})"),
              "文件文字空格处理配置无效");
}

TEST(PythonScoringText, AnswersRetainedOutputQueries)
{
    const std::string output = "Result: Alpha\nsection\nBeta here\nend\nGamma\n";
    auto query = [&](const char* text) {
        Value rule = js(text);
        return cached_output_find_value(output, &rule);
    };
    // Each group is true when one of its texts occurs, and the answers are joined by "|" in group
    // order: alpha matches Alpha without regard to case, delta does not occur.
    EXPECT_EQ(
        query(R"({"groups": [["alpha", "zzz"], ["delta"]], "case_sensitive": false, "ignore_ascii_spaces": false})"),
        "True|False");
    EXPECT_EQ(query(R"({"text": "Result:Alpha", "case_sensitive": true, "ignore_ascii_spaces": true})"), "True");
    // Gamma comes after the end line, so it lies outside the region even though the output
    // contains it.
    EXPECT_EQ(query(R"({"texts": ["Gamma"], "mode": "any", "case_sensitive": true, "ignore_ascii_spaces": false,
                        "region": {"begin": "section", "end": "end"}})"),
              "False");
    // Unlike a source region, a missing end marker lets the region run to the end of the output.
    EXPECT_EQ(query(R"({"texts": ["Gamma"], "mode": "any", "case_sensitive": true, "ignore_ascii_spaces": false,
                        "region": {"begin": "section", "end": "nowhere"}})"),
              "True");
    auto fault = [&](const char* text) { return pattern_message([&] { query(text); }); };
    // A texts list needs its mode spelled out, as there is no default.
    EXPECT_EQ(fault(R"({"texts": ["a"], "case_sensitive": true, "ignore_ascii_spaces": true})"),
              "缓存输出查询只支持显式 any 文本列表");
    EXPECT_EQ(fault(R"({"groups": [[]], "case_sensitive": true, "ignore_ascii_spaces": true})"),
              "缓存输出查询分组必须是非空文本列表");
    // Both comparison flags are required; leaving one out is a fault of the fields, while a wrong
    // type has its own message below.
    EXPECT_EQ(fault(R"({"text": "a", "case_sensitive": true})"), "缓存输出查询字段无效或查询文本为空");
    EXPECT_EQ(fault(R"({"text": "a", "case_sensitive": 1, "ignore_ascii_spaces": true})"),
              "缓存输出查询比较参数必须是布尔值");
    EXPECT_EQ(fault(R"({"text": " ", "case_sensitive": true, "ignore_ascii_spaces": true})"),
              "缓存输出查询文本必须是非空字符串");
    // A missing begin marker stays a fault, unlike the missing end marker above.
    EXPECT_EQ(fault(R"({"text": "a", "case_sensitive": true, "ignore_ascii_spaces": true, "region": {"begin": "q"}})"),
              "缓存输出区域开始标记缺失");
}

TEST(PythonScoringText, SelectsTheOutputStream)
{
    const Value stdout_point = js(R"({"condition_type": "代码验证题", "output_stream": "stdout"})");
    // A point that names no stream gets stdout followed by stderr.
    EXPECT_EQ(runtime_output_for_scoring(js("{}"), "out\n", "err\n"), "out\nerr\n");
    EXPECT_EQ(runtime_output_for_scoring(stdout_point, "out\n", "err\n"), "out\n");
    Value joined = stdout_point;
    joined.as_map().set("join_stdout_lines", true);
    // Removes CRLF and LF alike and puts nothing between the lines; err stays out because the
    // point selects stdout.
    EXPECT_EQ(runtime_output_for_scoring(joined, "a\r\nb\nc", "err"), "abc");
    auto fault = [](const char* point) {
        return pattern_message([&] { runtime_output_for_scoring(js(point), "", ""); });
    };
    EXPECT_EQ(fault(R"({"join_stdout_lines": true})"), "评分输出流逐行拼接仅支持显式 stdout 和 True");
    EXPECT_EQ(fault(R"({"output_stream": "stderr"})"), "评分输出流配置无效：仅支持显式 stdout");
    EXPECT_EQ(fault(R"({"output_stream": "stdout"})"), "评分输出流配置仅支持代码验证题");
    // The condition type is valid here, so the clash with the exit-code comparison is what gets
    // reported.
    EXPECT_EQ(
        fault(R"({"output_stream": "stdout", "condition_type": "代码验证题", "compare_execution_exit_code": true})"),
        "评分输出流不能与缓存查询、退出码或旧边界规则同时配置");
}

TEST(PythonScoringText, ResolvesBranchScores)
{
    // Without a score mode there are no branch scores to resolve, and the branch worth 9 on a
    // point worth 5 is not refused.
    EXPECT_FALSE(resolve_alternative_scores(js(R"({"score": 5, "alternatives": [{"score": 9}]})"), js("[{}]")));
    Value point = js(R"({"score": 5, "alternative_score_mode": "max", "alternatives": [{"score": 2}, {}]})");
    std::optional<std::vector<Value>> scores = resolve_alternative_scores(point, *point.get("alternatives"));
    ASSERT_TRUE(scores);
    // Stops here on a wrong size, since the lines below index into the vector.
    ASSERT_EQ(scores->size(), 2u);
    EXPECT_EQ(scoring_text((*scores)[0]), "2");
    EXPECT_EQ(scoring_text((*scores)[1]), "5"); // a branch without a score takes the point's
    auto fault = [](const char* text) {
        Value p = js(text);
        try {
            // A point without alternatives passes a null value. The faults for the mode and for
            // the point's own score are still the ones reported.
            resolve_alternative_scores(p, p.get("alternatives") ? *p.get("alternatives") : Value());
        } catch (const zedo::base::ValueError& error) {
            return std::string(error.what());
        }
        return std::string("<no error>");
    };
    EXPECT_EQ(fault(R"({"alternative_score_mode": "min"})"), "评分点分支计分模式无效");
    EXPECT_EQ(fault(R"({"alternative_score_mode": "max", "alternatives": [1]})"), "评分点分支配置无效");
    EXPECT_EQ(fault(R"({"alternative_score_mode": "max", "score": true})"), "评分点分值无效");
    // Branch numbers in messages start at 1. The first branch takes the point's 3 and is valid, so
    // the fault names branch 2.
    EXPECT_EQ(fault(R"({"alternative_score_mode": "max", "score": 3, "alternatives": [{}, {"score": -1}]})"),
              "分支2分值无效");
    EXPECT_EQ(fault(R"({"alternative_score_mode": "max", "score": 3, "alternatives": [{"score": 4}]})"),
              "分支1分值超过评分点满分");
}

} // namespace
