// The projection of stored hand-in results into the score-result windows: legacy and configured Office
// results, the Python exam's sections and scoring points, number texts and window placement.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/result_view.h"

namespace zedo::mock_exam {
namespace {

using base::json::parse;

const Value& section(const Value& view, std::size_t index)
{
    return view.get("sections")->items().at(index);
}

std::string text(const Value& map, const char* key)
{
    return map.get(key)->as_text();
}

TEST(ResultView, NumberAndDisplayTexts)
{
    struct Case {
        Value number;
        const char* text;
    };
    const Case cases[] = {{Value(87.5), "87.5"}, {Value(90.0), "90"},    {Value(), "--"}, {Value(12.50), "12.5"},
                          {Value(7.25), "7.25"}, {Value(0.125), "0.12"}, {Value(3), "3"}};
    for (const Case& c : cases)
        EXPECT_EQ(result_number_text(c.number), c.text) << c.text;
    const Value map = parse(R"({"b": "中", "a": [1, true]})");
    EXPECT_EQ(result_display_value(&map), R"({"a": [1, true], "b": "中"})");
    EXPECT_EQ(result_display_value(nullptr), "");
    const Value flag(true);
    EXPECT_EQ(result_display_value(&flag), "True");
}

TEST(ResultView, LegacyResults)
{
    const Value empty = build_result_view(Value("not a map"));
    ASSERT_EQ(empty.get("sections")->size(), 6u);
    EXPECT_EQ(section(empty, 0).get("items")->size(), 20u);
    EXPECT_EQ(text(section(empty, 0), "max_score_text"), "20");
    const int numbers[] = {21, 22, 23, 24, 25};
    const char* maxima[] = {"10", "10", "25", "20", "15"};
    for (int i = 0; i < 5; ++i) {
        const Value& row = section(empty, i + 1);
        EXPECT_EQ(text(row, "score_text"), "0");
        EXPECT_EQ(text(row, "max_score_text"), maxima[i]);
        EXPECT_EQ(row.get("items")->items()[0].get("number")->as_int64(), numbers[i]);
    }
    EXPECT_EQ(text(section(empty, 3), "label"), "WPS文字");
    EXPECT_DOUBLE_EQ(empty.get("max_score")->as_float(), 100);

    const Value ms = build_result_view(parse(R"({"total_score": 87.5, "choice_score": 0,
        "choices": [{"number": 2, "score": 1, "max_score": 0}, {"number": 3, "score": 0.5}],
        "operations": [{"section_code": "ms_excel", "status": "pending"},
                       {"section_code": "web", "score": 7.25, "max_score": 10, "status": "error"},
                       {"section_code": "web", "score": null, "status": "error", "error": "坏了"}]})"));
    EXPECT_EQ(text(section(ms, 3), "label"), "字处理");
    EXPECT_EQ(text(section(ms, 4), "label"), "电子表格");
    // a zero stored choice score counts as absent in a legacy result; a stored maximum of 0 shows 1
    EXPECT_EQ(text(section(ms, 0), "score_text"), "1.5");
    EXPECT_DOUBLE_EQ(section(ms, 0).get("items")->items()[1].get("max_score")->as_float(), 1);
    const Value& pending = section(ms, 4);
    EXPECT_EQ(text(pending, "score_text"), "题库待接入");
    EXPECT_EQ(text(pending.get("items")->items()[0], "score_text"), "题库待接入");
    // the later web operation wins; a null score of a failed item shows "--"
    EXPECT_EQ(text(section(ms, 2), "score_text"), "--");
    EXPECT_TRUE(ms.get("has_errors")->as_bool());
    EXPECT_EQ(result_number_text(*ms.get("total_score")), "87.5");
}

TEST(ResultView, ConfiguredResults)
{
    const Value view = build_result_view(parse(R"({"total_score": 31, "choice_score": 0, "sections": [
        {"code": "choice", "title": "单选", "question_count": 30, "section_score": 45, "start_number": 1},
        {"code": "wps_word", "question_count": 2, "section_score": 40, "start_number": 31},
        {"code": "web", "question_count": 2, "section_score": 20, "start_number": 33}],
        "choices": [{"number": 1, "score": 1}],
        "operations": [{"section_code": "wps_word", "score": 12.5, "max_score": 20},
                       {"section_code": "wps_word", "status": "failed"},
                       {"section_code": "web", "score": 5, "max_score": 10}]})"));
    EXPECT_EQ(text(section(view, 0), "label"), "单选");
    EXPECT_EQ(section(view, 0).get("items")->size(), 30u);
    EXPECT_EQ(text(section(view, 0), "score_text"), "0"); // the stored choice score is used when present
    const Value& word = section(view, 1);
    EXPECT_EQ(text(word, "label"), "WPS文字");
    const auto& items = word.get("items")->items();
    EXPECT_EQ(items[1].get("number")->as_int64(), 32);
    EXPECT_TRUE(items[1].get("score")->is_null());
    EXPECT_EQ(text(items[1], "score_text"), "评分失败");
    EXPECT_EQ(text(word, "status"), "scored"); // a failed item is no "error" item
    EXPECT_EQ(text(word, "score_text"), "12.5");
    // fewer operations than configured
    EXPECT_EQ(text(section(view, 2), "status"), "error");
    EXPECT_EQ(text(section(view, 2), "score_text"), "评分失败");
    EXPECT_EQ(text(section(view, 0), "max_score_text"), "45"); // the configured points, not the items' sum
    EXPECT_DOUBLE_EQ(view.get("max_score")->as_float(), 105);
    EXPECT_TRUE(view.get("has_errors")->as_bool());
}

TEST(ResultView, DetailRowsFromScoringPoints)
{
    const Value view = build_result_view(parse(R"({"operations": [{"section_code": "wps_word", "raw": {"rows": [
        {"ordinal": 4, "max_units": 2, "earned_units": 2, "mode": "并且", "topic": "字体",
         "selector": "paragraphs[0].runs[0].bold", "expected": true, "actual": false, "status": "PASSED"},
        {"max_score": 1, "score": 0, "standard_answer": null, "candidate_answer": "x", "correct": false},
        "junk",
        {"logic": "all", "standard_answer": [{"type": "object", "content_digest_complete": true, "items": [
           {"key": "selector", "value": "sheets[\"S\"].page_setup.orientation"}, {"key": "operator", "value": "equals"},
           {"key": "expected", "value": "landscape"}]}],
         "candidate_answer": [{"type": "object", "content_digest_complete": true, "items": [
           {"key": "candidate_answer", "value": "portrait"}, {"key": "status", "value": "wrong"}]}]},
        {"standard_answer": "楷体", "candidate_answer": " ", "correct": false},
        {"standard_answer": "居中", "candidate_answer": null, "correct": false}]}}]})"));
    const auto& rows = section(view, 3).get("items")->items()[0].get("detail_rows")->items();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].get("number")->as_int64(), 4);
    EXPECT_EQ(text(rows[0], "logic"), "并且");
    EXPECT_EQ(text(rows[0], "result"), "正确");
    // Model values read in the office program's words.
    EXPECT_EQ(result_display_value(rows[0].get("standard_answer")), "加粗");
    EXPECT_EQ(result_display_value(rows[0].get("candidate_answer")), "未加粗");
    EXPECT_TRUE(rows[1].get("standard_answer")->is_null()); // the key exists, so "expected" is not read
    EXPECT_EQ(text(rows[1], "result"), "错误");
    EXPECT_EQ(rows[2].get("number")->as_int64(), 3);
    EXPECT_EQ(text(rows[2], "logic"), "单一");
    EXPECT_EQ(text(rows[3], "logic"), "并且"); // a built spreadsheet rule's composite
    // A built spreadsheet rule's bounded assertions and answers read as sentences and words.
    EXPECT_EQ(result_display_value(rows[3].get("standard_answer")), "S 纸张方向为横向");
    EXPECT_EQ(result_display_value(rows[3].get("candidate_answer")), "纵向");
    // An answer text left empty is an unset value, as the practice report names it; its standard stays.
    EXPECT_EQ(result_display_value(rows[4].get("candidate_answer")), "未设置");
    EXPECT_EQ(result_display_value(rows[4].get("standard_answer")), "楷体");
    // So is one the scorer left without an answer, as the word-processing rows do for an unset font.
    EXPECT_EQ(result_display_value(rows[5].get("candidate_answer")), "未设置");
}

// A row's maximum and score are the question's points, converted from the session's units as the hand-in
// projected them, and every row has a number.
TEST(ResultView, DetailRowsInTheQuestionsPoints)
{
    struct Case {
        const char* operation;
        std::vector<std::string> numbers, maxima, scores;
    };
    const Case cases[] = {
        // A document session counts tenths: 250 units are the question's 25 points; a null ordinal is no number.
        {R"({"section_code": "wps_word", "max_score": 25, "raw": {"max_units": 250, "earned_units": 75, "rows": [
            {"ordinal": null, "max_units": 50, "earned_units": 50}, {"max_units": 125, "earned_units": 25},
            {"ordinal": 4, "max_units": 75, "earned_units": 0}]}})",
         {"1", "2", "4"}, {"5", "12.5", "7.5"}, {"5", "2.5", "0"}},
        // A session in hundredths of its own maximum.
        {R"({"section_code": "wps_word", "max_score": 20, "raw": {"max_units": 10000, "earned_units": 2500, "rows": [
            {"ordinal": "", "max_units": 5000, "earned_units": 2500}, {"number": "B", "max_units": 5000}]}})",
         {"1", "B"}, {"10", "10"}, {"5", ""}},
        // A file-operation session scores points in its rows' max_points and points.
        {R"({"section_code": "wps_word", "max_score": 10, "raw": {"max_score": 10, "score": 2, "rows": [
            {"max_points": 2, "points": 2}, {"max_points": 8, "points": 0}]}})",
         {"1", "2"}, {"2", "8"}, {"2", "0"}},
        // Without the session's maximum the rows stay as stored.
        {R"({"section_code": "wps_word", "max_score": 25, "raw": {"rows": [{"max_units": 50, "earned_units": 10}]}})",
         {"1"}, {"50"}, {"10"}},
    };
    for (const Case& c : cases) {
        const Value rows = result_detail_rows(parse(c.operation));
        ASSERT_EQ(rows.size(), c.numbers.size()) << c.operation;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Value& row = rows.items()[i];
            EXPECT_EQ(result_display_value(row.get("number")), c.numbers[i]) << c.operation << " row " << i;
            EXPECT_EQ(result_number_text(*row.get("max_score")), c.maxima[i]) << c.operation << " row " << i;
            EXPECT_EQ(result_number_text(*row.get("score")), c.scores[i]) << c.operation << " row " << i;
        }
    }
}

TEST(PythonResultView, DefaultsIgnoredPointsAndBranches)
{
    const Value empty = build_python_result_view(Value());
    ASSERT_EQ(empty.get("sections")->size(), 4u);
    EXPECT_EQ(section(empty, 0).get("items")->size(), 40u);
    const char* maxima[] = {"15", "25", "20"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(section(empty, i + 1), "score_text"), "0");
        EXPECT_EQ(text(section(empty, i + 1), "max_score_text"), maxima[i]);
    }
    EXPECT_EQ(section(empty, 3).get("items")->items()[0].get("number")->as_int64(), 46);
    EXPECT_DOUBLE_EQ(section(empty, 2).get("items")->items()[1].get("max_score")->as_float(), 15);
    EXPECT_DOUBLE_EQ(empty.get("max_score")->as_float(), 100);
    EXPECT_EQ(text(empty, "subject_code"), "66");

    const Value view = build_python_result_view(parse(R"({
        "choices": [{"number": 1, "score": 0, "max_score": 0}],
        "operations": [{"number": 44, "score": 3, "raw": {"rows": [
            {"max_score": 0, "score": 0, "result": "错误"},
            {"max_score": 5, "score": 3, "requirement": "输出", "description": "输出",
             "branch_details": [{"index": 1, "score": 2, "description": "格式", "passed": true},
                                {"index": 2, "score": 3, "passed": false}]},
            {"max_score": 5, "score": 3, "branch_details": [{"index": 1, "score": 6, "passed": true}]},
            {"max_score": 5, "score": 3, "branch_details": [{"index": true, "score": 1, "passed": true}]},
            {"max_score": 5, "score": 3, "branch_details": [{"index": 1, "score": 1, "passed": true},
                                                            {"index": 1, "score": 1, "passed": true}]}]}}]})"));
    EXPECT_DOUBLE_EQ(section(view, 0).get("items")->items()[0].get("max_score")->as_float(), 0); // 0 stays 0
    const auto& rows = section(view, 2).get("items")->items()[0].get("detail_rows")->items();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(text(rows[0], "result"), "忽略");
    EXPECT_TRUE(rows[0].get("ignored")->as_bool());
    EXPECT_EQ(text(rows[1], "result"), "部分得分");
    EXPECT_NE(text(rows[1], "requirement").find("分支1（2分）：格式"), std::string::npos);
    EXPECT_EQ(rows[1].get("branch_details")->size(), 2u);
    for (std::size_t i = 2; i < 5; ++i) { // above the maximum, a truth value as index, a duplicate index
        EXPECT_EQ(text(rows[i], "result"), "错误") << i;
        EXPECT_EQ(rows[i].get("branch_details"), nullptr) << i;
    }
}

TEST(ResultWindows, PlacementAndPalette)
{
    EXPECT_EQ(result_window_geometry(1920, 1080), (ScreenRect{389, 136, 1142, 752}));
    EXPECT_EQ(result_window_geometry(1024, 768), (ScreenRect{8, 40, 1142, 752}));
    EXPECT_EQ(result_window_geometry(2560, 1440), (ScreenRect{709, 316, 1142, 752}));
    EXPECT_EQ(detail_window_geometry(1920, 1080), (ScreenRect{448, 144, 1024, 744}));
    EXPECT_EQ(detail_window_geometry(800, 600), (ScreenRect{0, 0, 1024, 744}));
    const auto palette = result_render_palette(nullptr, false);
    EXPECT_EQ(palette.at("score_number"), "#DF2020");
    EXPECT_EQ(palette, result_render_palette(&reference_random_theme(), true));
}

} // namespace
} // namespace zedo::mock_exam
