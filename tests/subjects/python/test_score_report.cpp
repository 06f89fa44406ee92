/*
 * Checks the text helpers that turn one parsed score row, or a whole list of rows, into the
 * wording, colour and progress shown in a score report. Rows are JSON text passed through the
 * parser, so the type a score arrives in (number, text, boolean, missing) takes part in the
 * result. The tests share no state and need no widgets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "subjects/python/score_report.h"

using zedo::base::Value;
using zedo::base::json::parse;
using namespace zedo::subjects;

TEST(PythonScoreReportRows, StatusOfPoints) {
    struct Case {
        const char* row;
        const char* status;
        bool passed;
        bool ignored;
        bool review;
        const char* colour;
    };
    // Ignored needs a numeric zero score on a row that did not pass: 0 and 0.0 qualify, while "0"
    // and false fall through to the failed status. A zero score marked 正确 still counts as passed,
    // and so does "6" earned out of "5" with no result given.
    const std::vector<Case> cases = {
        {R"({"score": 5, "earned": 5, "result": "正确"})", "已通过", true, false, false, "correct_text"},
        {R"({"score": 5, "earned": 2.5})", "部分得分", false, false, true, "warning_text"},
        {R"({"score": 5, "earned": 0, "result": "错误"})", "待改进", false, false, true, "wrong_text"},
        {R"({"score": 0, "earned": 0, "result": "错误"})", "忽略", false, true, false, "text_auxiliary"},
        {R"({"score": 0.0, "earned": 0, "result": "失败"})", "忽略", false, true, false, "text_auxiliary"},
        {R"({"score": "0", "earned": 0, "result": "错误"})", "待改进", false, false, true, "wrong_text"},
        {R"({"score": false, "earned": 0, "result": "错误"})", "待改进", false, false, true, "wrong_text"},
        {R"({"score": 0, "earned": 0, "result": "正确"})", "已通过", true, false, false, "correct_text"},
        {R"({"result": "正确"})", "已通过", true, false, false, "correct_text"},
        {R"({"score": "5", "earned": "6"})", "已通过", true, false, false, "correct_text"},
        {R"({"score": "abc", "earned": 1, "result": "错误"})", "待改进", false, false, true, "wrong_text"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        const Value row = parse(test.row);
        EXPECT_EQ(point_status(row), test.status);
        EXPECT_EQ(point_passed(row), test.passed);
        EXPECT_EQ(point_ignored(row), test.ignored);
        EXPECT_EQ(point_needs_review(row), test.review);
        EXPECT_EQ(point_status_colour(row), test.colour);
    }
}

TEST(PythonScoreReportRows, ScoresAreFormattedWithTwelveDigits) {
    // 0.1 + 0.2 is stored as 0.30000000000000004; rounding to twelve significant digits brings
    // back "0.3".
    const Value sum(0.1 + 0.2);
    const Value nan = parse("NaN");
    const std::vector<std::pair<Value, const char*>> cases = {
        {Value(0), "0"}, {Value(0.0), "0"}, {Value("abc"), "0"}, {nan, "0"}, {Value(2.5), "2.5"},
        {Value(5.0), "5"}, {sum, "0.3"}, {Value("7.50"), "7.5"}, {Value(1e20), "1e+20"}, {Value(true), "1"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(format_score(&value), text);
    }
    EXPECT_EQ(format_score(nullptr), "0");
}

TEST(PythonScoreReportRows, RequirementsListTheBranches) {
    // A branch without an index takes its position, here 1. The blank description and the non-map
    // entry are skipped, and an explicit index of 7 replaces the position 4.
    EXPECT_EQ(format_point_requirements(parse(R"({"description": "输出结果", "branch_details": [
        {"description": "a 分支", "score": 2.5}, {"description": ""}, "not a map", {"index": 7, "description": "b", "score": 1}]})")),
              "输出结果\n分支1（2.5分）：a 分支\n分支7（1分）：b");
    EXPECT_EQ(format_point_requirements(parse(R"({"description": "d", "branch_details": "x"})")), "d");
    EXPECT_EQ(format_point_requirements(parse(R"({"branch_details": [{"description": "only"}]})")), "\n分支1（0分）：only");
}

TEST(PythonScoreReportRows, ShortTextsCollapseAndCut) {
    const std::string forty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    // Each of these characters takes 3 bytes in UTF-8, so 33 * 3 bytes keep 33 whole characters.
    // Cutting counts characters, not bytes, and the ellipsis uses up one place of the limit.
    EXPECT_EQ(short_text(forty, REPORT_TITLE_LIMIT), forty.substr(0, 33 * 3) + "…");
    EXPECT_EQ(short_text("  a \t\n b  ", 34), "a b");
    EXPECT_EQ(short_text(std::string(32, 'x'), REPORT_FILE_LIMIT), std::string(32, 'x'));
    EXPECT_EQ(short_text(std::string(33, 'x'), REPORT_FILE_LIMIT), std::string(31, 'x') + "…");
}

TEST(PythonScoreReportRows, OverviewTexts) {
    EXPECT_EQ(report_subtitle(parse("{}")), "Python 练习 · 逐项查看评分结果");
    EXPECT_EQ(report_subtitle(parse(R"({"subject_name": " 二级Python ", "type_title": " ", "question_number": 3})")),
              "二级Python · 第 3 题");
    EXPECT_EQ(report_summary(parse("[]")), "暂无评分点");
    // 5 of 5 passes, 1 of 5 needs review and the zero-score row is ignored, so the three counts
    // add up to the total of 3.
    EXPECT_EQ(report_summary(parse(R"([{"score": 5, "earned": 5}, {"score": 5, "earned": 1},
        {"score": 0, "earned": 0, "result": "错误"}])")),
              "共 3 项评分点 · 已通过 1 项 · 待改进 1 项 · 忽略 1 项");
    const Value earned(15), total(20), over(30), zero(0);
    // 15 / 20 gives 0.75, 30 / 20 is capped at 1.0, and a zero total gives 0.0 instead of a
    // division.
    EXPECT_DOUBLE_EQ(report_progress(&earned, &total), 0.75);
    EXPECT_DOUBLE_EQ(report_progress(&over, &total), 1.0);
    EXPECT_DOUBLE_EQ(report_progress(&earned, &zero), 0.0);
}
