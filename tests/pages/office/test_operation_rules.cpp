/*
 * Pins down the wording and the decisions the office question pages take from JSON records and
 * score results: points, error dialogs, report rows, step labels and the files a candidate may
 * open. Most tests are tables of input and exact expected text, so a change of one punctuation
 * mark in a message fails here. Results flow from a scored row through the standard and candidate
 * answer texts to the finished report, and the tests follow that path from single values to whole
 * rows. The file checks work on real files and links in a temporary folder, since they depend on
 * what the file system reports.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "base/errors.h"
#include "base/json.h"
#include "base/safe_json.h"
#include "pages/office/operation_rules.h"
#include "support/temp_dir.h"
#include "support/value_error.h"

namespace zedo::pages {
namespace {

namespace fs = std::filesystem;
using base::Value;
namespace json = base::json;

// Makes a small non-empty file, with its parent folders, for the checks that need a real file on
// disk.
void touch(const fs::path& path)
{
    // An existing folder is no error here, so several files can be put in the same place one after
    // another.
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the caller goes on.
    std::ofstream(path) << "x";
}

// Units are whole numbers and the divisor says how many of them make one point, so the text is
// units divided by divisor with trailing zeros dropped.
TEST(OfficeOperationRules, StepPointsFollowThePageDivisor)
{
    // 1850 with divisor 100 reads "18.5" and 250 with divisor 10 reads "25", without a decimal
    // point. 5 with divisor 100 reads "0.05", so two decimals must survive.
    const std::tuple<const char*, long long, const char*> cases[] = {
        {"25", 10, "2.5"}, {"250", 10, "25"}, {"0", 10, "0"}, {"1850", 100, "18.5"}, {"5", 100, "0.05"},
        {"null", 10, "0"}};
    for (const auto& [units, divisor, text] : cases) {
        const Value value = json::parse(units);
        // A JSON null is turned into a null pointer here, which is how a step without a score is
        // passed. It must read "0" instead of failing.
        EXPECT_EQ(office_step_score_text(value.is_null() ? nullptr : &value, divisor), text) << units;
    }
}

// The dialog text has two layouts: labelled lines for operation, question, step, path and reason,
// or a short one with a title and a path label of the caller's choice.
TEST(OfficeOperationRules, ErrorDialogListsItsLinesInOrder)
{
    // With all details given, each takes its own line in a fixed order, and the title is the
    // operation name followed by 失败.
    const OperationErrorText step = office_operation_error_text("步骤资源", "坏了", 3, "/w/考生文件夹", "Q1-P02");
    EXPECT_EQ(step.title, "步骤资源失败");
    EXPECT_EQ(step.body, "操作：步骤资源\n题号：第3题\n步骤：Q1-P02\n路径：/w/考生文件夹\n原因：坏了");
    // The given title replaces the one built from the operation. With the path label 文档 the body
    // shrinks to that path, a blank line and the reason, so the operation name no longer appears.
    const OperationErrorText legacy =
        office_operation_error_text("启动工具箱", "缺失", std::nullopt, "/w/WPS.docx", std::nullopt, "无法启动WPS文字",
                                    "文档");
    EXPECT_EQ(legacy.title, "无法启动WPS文字");
    EXPECT_EQ(legacy.body, "文档：/w/WPS.docx\n\n缺失");
    // Question number 0 means no question, so its line is left out just like the step and path
    // lines that were not given.
    EXPECT_EQ(office_operation_error_text("抽取资源", "e", 0).body, "操作：抽取资源\n原因：e");
}

// The record turns raw units into points and decides whether the answer counts as correct, which
// takes both full marks and no incomplete rows.
TEST(OfficeOperationRules, ScoreRecordNeedsCompleteRowsAndPrefersHundredths)
{
    // 250 of 250 units is full marks, yet one incomplete row keeps the answer from being correct.
    // The score itself is not reduced: 250 / 10 is still 25.0.
    const OfficeScoreRecord incomplete = office_score_record(
        json::parse(R"({"earned_units": 250, "max_units": 250, "incomplete_count": 1})"), 10);
    EXPECT_FALSE(incomplete.correct);
    EXPECT_DOUBLE_EQ(incomplete.score, 25.0);
    const OfficeScoreRecord full =
        office_score_record(json::parse(R"({"earned_units": 250, "max_units": 250, "incomplete_count": 0})"), 10);
    EXPECT_TRUE(full.correct);
    // Both scales are present and disagree on purpose. The units would give 18 / 10 = 1.8, while
    // the hundredths give 1850 / 100 = 18.5, so the assertions show which pair is used and that
    // the divisor of 10 does not apply to hundredths.
    const OfficeScoreRecord hundredths = office_score_record(
        json::parse(R"({"earned_units": 18, "max_units": 25, "incomplete_count": 0, "earned_hundredths": 1850,
                        "max_hundredths": 2500})"),
        10);
    EXPECT_DOUBLE_EQ(hundredths.score, 18.5);
    EXPECT_DOUBLE_EQ(hundredths.max_score, 25.0);
}

// Three states come out of a score: answered when there is nothing to earn, wrong when points were
// missed, correct when all were earned.
TEST(OfficeOperationRules, ScoreWithoutPointsIsAnsweredNeverCorrect)
{
    // A question without rules scores 0 of 0: nothing was checked, so it stays answered.
    const std::tuple<const char*, bool, bool, const char*> cases[] = {
        {R"({"earned_units": 0, "max_units": 0, "incomplete_count": 0})", false, false, "answered"},
        {R"({"earned_units": 0, "max_units": 0, "incomplete_count": 0, "earned_hundredths": 0,
             "max_hundredths": 0})",
         false, false, "answered"},
        {R"({"incomplete_count": 0})", false, false, "answered"},
        {R"({"earned_units": 0, "max_units": 5, "incomplete_count": 0})", true, false, "wrong"},
        {R"({"earned_units": 5, "max_units": 5, "incomplete_count": 0})", true, true, "correct"},
    };
    // The first three rows have a maximum of zero, on either scale or by leaving the fields out.
    // Equal earned and maximum values must not be read as full marks there, whereas 0 of 5 is
    // scorable and wrong.
    for (const auto& [result, scorable, correct, state] : cases) {
        const OfficeScoreRecord record = office_score_record(json::parse(result), 10);
        EXPECT_EQ(record.scorable, scorable) << result;
        EXPECT_EQ(record.correct, correct) << result;
        EXPECT_EQ(office_score_state(record), state) << result;
    }
}

// A standard answer here is a list of assertions, each with a selector into the workbook model, an
// operator and an expected value. The text names the sheet and cell or object from the selector,
// then the setting in the words of the program's dialogs, and joins the assertions with a
// full-width semicolon.
TEST(OfficeOperationRules, StandardAnswersOfSpreadsheetAssertionsReadAsWords)
{
    // An "all" group is flattened into the list, while the branches of an "any" group are joined
    // with 或. Positions in the model start at zero, so fields[1] reads as column 2, and a pivot
    // row field of 1 reads the same. Colours drop their leading alpha byte: FFFFC7CE is shown as
    // #FFC7CE. A tint's sign picks the word and its size the percentage, so 0.4 is 淡色40% and -0.25
    // is 深色25%. The fields of one range share a single range name and are separated by commas.
    const std::pair<const char*, const char*> cases[] = {
        {R"j([{"assertion_id": "A001", "selector": "sheets[\"员工信息表\"].cells[\"F9\"].value", "operator": "equals",
              "expected": "已整理"},
             {"assertion_id": "A002", "selector": "sheets[\"员工信息表\"].merged_cells", "operator": "contains",
              "expected": "G7:G8"},
             {"assertion_id": "A003", "selector": "sheets[\"员工信息表\"].cells[\"G7\"].style.alignment.horizontal",
              "operator": "equals", "expected": "center"}])j",
         "员工信息表!F9 的值为“已整理”；员工信息表 合并 G7:G8；员工信息表!G7 水平居中"},
        {R"j([{"operator": "all", "assertions": [
              {"selector": "sheets[\"S\"].cells[\"K2\"].formula", "operator": "formula_equals", "expected": "SUM(B2:D2)"},
              {"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals",
               "expected": {"range": "J11:J12", "fields": [{"path": "style.number_format.code", "operator": "equals",
                                                           "value": "0.00"}]}}]},
             {"selector": "sheet_names", "operator": "equals", "expected": ["会员消费记录", "季度销售表"]}])j",
         "S!K2 的公式为 =SUM(B2:D2)；S!J11:J12 的数字格式为 0.00；工作表依次为“会员消费记录”“季度销售表”"},
        {R"j([{"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals",
               "expected": {"range": "F3:F4", "fields": [{"path": "formula", "operator": "formula_semantic",
                            "values": [{"operation": "sum", "range": "C3:E3"}, {"operation": "sum", "range": "C4:E4"}]}]}},
              {"selector": "sheets[\"S\"].cells[\"A1\"].style.font.size", "operator": "equals", "expected": 16.0},
              {"selector": "sheets[\"S\"].conditional_formatting[0].rules[0].operator", "operator": "equals",
               "expected": "lessThan"},
              {"selector": "sheets[\"S\"].conditional_formatting[0].rules[0].differential_format.fill.background_color.rgb",
               "operator": "equals", "expected": "FFFFC7CE"},
              {"operator": "any", "assertions": [
                {"selector": "sheets[\"S\"].pivot_tables[0].location.ref", "operator": "equals", "expected": "A18:B22"},
                {"selector": "sheets[\"S\"].pivot_tables[0].location.ref", "operator": "equals", "expected": "A20:B24"}]},
              {"selector": "sheets[\"S\"].pivot_tables[0].row_fields[0].x", "operator": "equals", "expected": "1"},
              {"selector": "pivot_caches[0].fields[1].name", "operator": "equals", "expected": "类别"},
              {"selector": "sheets[\"S\"].cells", "operator": "cell_range_sorted_by",
               "expected": {"range": "A3:E10", "keys": [{"column": "C", "direction": "descending"}]}},
              {"selector": "sheets[\"S\"].page_setup.orientation", "operator": "equals", "expected": "landscape"}])j",
         "S!F3:F4 的公式为 对 C3:E3 求和 并向下填充；S!A1 的字号为 16磅（三号）；S 条件为小于；"
         "S 满足条件的单元格填充浅红（#FFC7CE）；S 数据透视表位于 A18:B22，或 S 数据透视表位于 A20:B24；"
         "S 数据透视表的行为数据源第 2 列；数据源第 2 列为“类别”；S A3:E10 按 C 列降序排序；S 纸张方向为横向"},
        {R"j([{"selector": "sheets[\"S\"].conditional_formatting[0].rules[0].operator", "operator": "equals",
               "expected": "lessThanOrEqual"},
              {"selector": "sheets[\"S\"].charts[0].plot_types[0].bar_direction", "operator": "equals", "expected": "col"},
              {"selector": "sheets[\"S\"].pivot_tables[0].data_fields[0].aggregation", "operator": "equals",
               "expected": "max"},
              {"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals",
               "expected": {"range": "A2:E2", "fields": [
                 {"path": "style.fill.pattern_type", "operator": "equals", "value": "solid"},
                 {"path": "style.fill.foreground_color.rgb", "operator": "equals", "value": "FFFFFF00"},
                 {"path": "style.border.top.style", "operator": "equals", "value": "medium"},
                 {"path": "style.number_format.kind", "operator": "equals", "value": "percent"}]}}])j",
         "S 条件为小于或等于；S 图表方向为纵向（柱形图）；S 值的汇总方式为最大值；"
         "S!A2:E2 纯色填充，填充黄色（#FFFF00），上边框为中等粗实线，为百分比格式"},
        // the settings of question 20, each in the words of the program's dialogs
        {R"j([{"selector": "sheets[\"S\"].sheet_properties.tab_color.theme", "operator": "equals", "expected": 4},
              {"selector": "sheets[\"S\"].sheet_properties.tab_color.tint", "operator": "equals", "expected": 0.4},
              {"selector": "sheets[\"S\"].cells[\"A1\"].style.font.color.theme", "operator": "equals", "expected": 4},
              {"selector": "sheets[\"S\"].cells[\"A1\"].style.font.color.tint", "operator": "equals", "expected": -0.25},
              {"selector": "sheets[\"S\"].rows[\"1\"].height", "operator": "equals", "expected": 40.0},
              {"selector": "sheets[\"S\"].conditional_formatting[0].rules[0].differential_format.fill.pattern_type",
               "operator": "equals", "expected": "solid"},
              {"selector": "pivot_caches[0].source.sheet", "operator": "equals", "expected": "期评成绩"},
              {"selector": "sheets[\"S\"].print_options.horizontal_centered", "operator": "equals", "expected": true},
              {"selector": "sheets[\"S\"].header_footer.different_odd_even", "operator": "equals", "expected": true},
              {"selector": "sheets[\"S\"].header_footer.even_footer", "operator": "source37081_footer",
               "expected": "&R&P"}])j",
         "S 工作表标签颜色为个性色1；S 工作表标签颜色为淡色40%；S!A1 的字体颜色为个性色1；S!A1 的字体颜色为深色25%；"
         "S 第 1 行行高为40磅；S 满足条件的单元格纯色填充；数据透视表的数据源工作表为“期评成绩”；S 页面水平居中；"
         "S 页眉页脚奇偶页不同；S 偶数页页脚为右侧：页码"},
        // a range's border of one style for every cell, named once
        {R"j([{"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals",
               "expected": {"range": "A2:C3", "fields": [{"path": "style.border.top.style", "operator": "equals",
                                                          "value": ["thin", "thin", "thin", "thin", "thin", "thin"]}]}}])j",
         "S!A2:C3 上边框为细实线"},
        // a setting the report has no words for shows its value only, never the model's path
        {R"j([{"selector": "sheets[\"S\"].sheet_format.base_col_width", "operator": "equals", "expected": 8}])j",
         "S 设置为8"},
        {R"("居中")", "居中"},
        {R"(12)", "12"},
        {R"(["a", "b"])", R"(["a", "b"])"},
    };
    // The table also holds answers that are not assertions: plain text and numbers are shown as
    // they are, and a list of strings falls back to its JSON text.
    for (const auto& [standard, text] : cases) {
        const Value value = json::parse(standard);
        EXPECT_EQ(office_standard_answer_text(&value), text) << standard;
    }
    // A row without a standard answer passes a null pointer and gets an empty text, not the 未设置
    // used for missing candidate answers.
    EXPECT_EQ(office_standard_answer_text(nullptr), "");
    // This asks whether an assertion's setting has wording of its own. The print area has, so its
    // selector is accepted.
    EXPECT_TRUE(office_standard_answer_has_words(json::parse(R"j([{"selector": "sheets[\"S\"].print_area",
        "operator": "equals", "expected": "A1:F10"}])j")));
    // An unknown setting still gets a fallback text from the function above, so callers need this
    // separate answer to tell a real wording from the fallback.
    EXPECT_FALSE(office_standard_answer_has_words(json::parse(R"j([{"selector": "sheets[\"S\"].sheet_format.x",
        "operator": "equals", "expected": 8}])j")));
    // A standard answer that is already plain text counts as having words.
    EXPECT_TRUE(office_standard_answer_has_words(Value("居中")));
}

// A score row's answers in the report: its own texts, else its model values in words; a bare number takes the
// unit of its standard answer; a built spreadsheet rule answers assertion by assertion.
TEST(OfficeOperationRules, ScoreRowAnswersReadAsWords)
{
    // The row's shape decides where the two answers come from: standard_answer and
    // candidate_answer where present, otherwise expected and actual. The selector or
    // reference_property gives a bare value its meaning: [true, true] on a bold selector reads 加粗,
    // while booleans without such a hint read 否、是. Nested lists are flattened and repeats dropped,
    // so [3.0, 3.0, 3.0] becomes one 3厘米. The unit comes from the standard answer's text, and a
    // null or empty answer reads 未设置. A candidate_issue object is turned into its message, never
    // shown as data.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // a presentation row: expected and actual only
        {R"({"expected": {"type": "blinds"}, "actual": {"type": "dissolve"}})", "百叶窗", "溶解"},
        {R"({"expected": "成果展示", "actual": null})", "成果展示", "未设置"},
        {R"({"expected": "成果展示", "actual": {"candidate_issue": "selection-missing", "path": "shape"}})", "成果展示",
         "未找到该对象"},
        // a document row: the rule's words and the selected value in words
        {R"({"selector": "paragraphs[0].alignment", "standard_answer": "居中", "candidate_answer": "左对齐"})", "居中",
         "左对齐"},
        {R"({"standard_answer": "等于：2.5厘米", "candidate_answer": 2.54})", "等于：2.5厘米", "2.54厘米"},
        {R"({"standard_answer": "加粗", "candidate_answer": [[false], [true]]})", "加粗", "否、是"},
        {R"({"selector": "paragraphs[1].runs[0].bold", "standard_answer": "加粗", "candidate_answer": [true, true]})",
         "加粗", "加粗"},
        // a list of one value per paragraph or column, each value once and with the standard answer's unit
        {R"({"standard_answer": "等于：3厘米", "candidate_answer": [3.0, 3.0, 3.0]})", "等于：3厘米", "3厘米"},
        {R"({"standard_answer": "等于：3厘米", "candidate_answer": [3, 2.2]})", "等于：3厘米", "3厘米、2.2厘米"},
        {R"({"reference_property": "body.first_line_chars", "standard_answer": "等于：2字符",
             "candidate_answer": [2.0, 2.0, null]})",
         "等于：2字符", "2字符、未设置"},
        {R"({"reference_property": "paragraphs[3].style.heading_level", "standard_answer": "标题1", "candidate_answer": 1})",
         "标题1", "标题1"},
        {R"({"standard_answer": "中国四大名山", "candidate_answer": false})", "中国四大名山", "否"},
        {R"({"reference_property": "shape.text_color", "standard_answer": "深红（C00000）", "candidate_answer": "FF0000"})",
         "深红（C00000）", "红色（#FF0000）"},
        // a built spreadsheet rule
        {R"j({"standard_answer": [
               {"selector": "sheets[\"S\"].page_setup.orientation", "operator": "equals", "expected": "landscape"},
               {"selector": "sheets[\"S\"].cells[\"G7\"].style.alignment.horizontal", "operator": "equals",
                "expected": "left"},
               {"selector": "sheets[\"S\"].columns[0].width", "operator": "equals", "expected": 16}],
             "candidate_answer": [{"candidate_answer": "portrait", "status": "wrong"},
                                  {"candidate_answer": null, "status": "incomplete"},
                                  {"candidate_answer": 15.81, "status": "wrong"}]})j",
         "S 纸张方向为横向；S!G7 水平对齐为左对齐；S 列宽为16字符", "纵向；未设置；15.81字符"},
        {R"j({"standard_answer": [
               {"selector": "sheets[\"S\"].conditional_formatting[0].rules[0].operator", "operator": "equals",
                "expected": "lessThan"},
               {"selector": "sheets[\"S\"].charts[0].chart_type", "operator": "equals", "expected": "barChart"},
               {"selector": "sheets[\"S\"].cells[\"A1\"].style.font.size", "operator": "equals", "expected": 16}],
             "candidate_answer": [{"candidate_answer": "greaterThan", "status": "wrong"},
                                  {"candidate_answer": "lineChart", "status": "wrong"},
                                  {"candidate_answer": 14, "status": "wrong"}]})j",
         "S 条件为小于；S 图表类型为柱形图；S!A1 的字号为 16磅（三号）", "大于；折线图；14磅（四号）"},
        // two checks of one range answer apart, each naming its setting; a sheet a step names is there or not
        {R"j({"standard_answer": [
               {"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals", "expected": {"range": "C3:E10",
                "fields": [{"path": "style.number_format.kind", "operator": "equals", "value": "number"}]}},
               {"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals", "expected": {"range": "C3:E10",
                "fields": [{"path": "style.font.name", "operator": "equals", "value": "宋体"}]}},
               {"selector": "sheet_names", "operator": "contains", "expected": "会员消费记录"},
               {"selector": "sheet_names", "operator": "contains", "expected": "季度销售表"}],
             "candidate_answer": [{"candidate_answer": {"range": "C3:E10", "matched": true}, "status": "correct"},
                                  {"candidate_answer": {"range": "C3:E10", "matched": false}, "status": "wrong"},
                                  {"candidate_answer": ["会员消费记录", "Sheet2"], "status": "correct"},
                                  {"candidate_answer": ["会员消费记录", "Sheet2"], "status": "wrong"}]})j",
         "S!C3:E10 为数值格式；S!C3:E10 的字体为宋体；有工作表“会员消费记录”；有工作表“季度销售表”",
         "C3:E10 符合要求（为数值格式）；C3:E10 不符合要求（字体为宋体）；有工作表“会员消费记录”；"
         "没有工作表“季度销售表”（工作表为会员消费记录、Sheet2）"},
        // a number shown with the decimals its step states; an alternative answered once; page codes in words
        {R"j({"standard_answer": [
               {"selector": "sheets[\"S\"].cells[\"E2\"].value", "operator": "approx", "expected": 66.7},
               {"selector": "sheets[\"S\"].cells[\"E3\"].value", "operator": "approx", "expected": 84.0},
               {"operator": "any", "assertions": [
                 {"selector": "sheets[\"S\"].pivot_tables[0].location.ref", "operator": "equals", "expected": "A18:B22"},
                 {"selector": "sheets[\"S\"].pivot_tables[0].location.ref", "operator": "equals", "expected": "A20:B24"}]},
               {"selector": "sheets[\"S\"].header_footer.even_footer", "operator": "source37081_footer",
                "expected": "&R&P"}],
             "candidate_answer": [{"candidate_answer": "66.6666666666667", "status": "correct"},
                                  {"candidate_answer": 83.66666666666667, "status": "wrong"},
                                  {"candidate_answer": [{"candidate_answer": "A20:B24", "status": "wrong"},
                                                        {"candidate_answer": "A20:B24", "status": "correct"}],
                                   "status": "correct"},
                                  {"candidate_answer": "&R&\"DejaVu Sans,Book\"&10&Kffffff&P", "status": "correct"}]})j",
         "S!E2 的值为66.7；S!E3 的值为84；S 数据透视表位于 A18:B22，或 S 数据透视表位于 A20:B24；"
         "S 偶数页页脚为右侧：页码",
         "66.7；83.67；A20:B24；右侧：页码"},
        {R"({"logic": "单一"})", "", "未设置"},
        {R"({"standard_answer": "与满分答案一致", "candidate_answer": ""})", "与满分答案一致", "未设置"},
    };
    // For assertion lists the candidate's entries are matched to the standard ones by position.
    // 83.66666666666667 against 84 is shown as 83.67, because rounding it to 84 would make a wrong
    // answer look right; against 66.7 one decimal is enough. For an "any" group that found A20:B24
    // in both branches, the value is listed once. The footer's font, size and colour codes are
    // dropped, leaving 右侧：页码.
    for (const auto& [row, standard, candidate] : cases) {
        const Value value = json::parse(row);
        EXPECT_EQ(office_row_standard_answer_text(value), standard) << row;
        EXPECT_EQ(office_row_candidate_answer_text(value), candidate) << row;
    }
}

// The spreadsheet engine hands its rows over bounded: every map summarised, a composite rule's answers encoded
// twice, parts beyond its budget left out. The report reads them back as the words they stand for.
TEST(OfficeOperationRules, BoundedRowsFromTheEngineReadAsWords)
{
    // The assertions are kept in full here because they serve twice: encoded as the row's own
    // answer, and later as the question's rule from which a cut answer is restored.
    const Value standard = json::parse(R"j([
        {"operator": "any", "assertions": [
          {"selector": "sheets[\"S\"].pivot_tables[0].location.ref", "operator": "equals", "expected": "A18:B22"},
          {"selector": "sheets[\"S\"].pivot_tables[0].location.ref", "operator": "equals", "expected": "A20:B24"}]},
        {"selector": "sheets[\"S\"].pivot_tables[0].row_fields[0].x", "operator": "equals", "expected": "1"},
        {"selector": "sheets[\"S\"].cells[\"B12\"].formula", "operator": "formula_equals", "expected": "SUM(B3:B10)"},
        {"selector": "sheets[\"S\"].cells", "operator": "cell_range_equals",
         "expected": {"range": "C3:E10", "fields": [{"path": "style.number_format.kind", "operator": "equals",
                                                     "value": "number"}]}},
        {"selector": "sheets[\"S\"].conditional_formatting[0].rules[0].operator", "operator": "equals",
         "expected": "lessThan"},
        {"selector": "sheets[\"S\"].page_setup.orientation", "operator": "equals", "expected": "landscape"}])j");
    // Builds one assertion's outcome with its answer already encoded. The whole list is encoded
    // again below, which gives the double encoding that the reading code has to undo.
    const auto child = [](const char* status, const Value& answer) {
        return Value(base::Map{{"status", status}, {"candidate_answer", base::safe_json_value(answer)}});
    };
    // The outcome of the "any" group is itself a list of outcomes, so its inner answer passes
    // through one more round of encoding than its neighbours.
    Value group = Value::list({child("correct", Value("A18:B22"))});
    // The order must match the six assertions above, since each answer takes its wording from the
    // assertion at its position. The fifth entry is a marker for a missing value and the sixth a
    // summary whose content was cut away, two cases that must read differently.
    Value answers =
        Value::list({child("correct", group), child("correct", Value("1")), child("correct", Value("SUM(B3:B10)")),
                     child("wrong", json::parse(R"({"range": "C3:E10", "matched": false})")),
                     child("incomplete", json::parse(R"({"state": "missing"})")),
                     json::parse(R"({"type": "object", "length": 2, "truncated": "work_limit",
                                     "content_digest_complete": false})")});
    // The rule_id plays no part in reading this row by itself; it is the key by which the full
    // rule is found further down.
    const Value row(base::Map{{"rule_id", "Q1-S01-R01"},
                              {"standard_answer", base::safe_json_value(standard)},
                              {"candidate_answer", base::safe_json_value(answers)}});
    // These two assertions guard the test itself. If the encoding left the assertions as plain
    // maps, the texts below would come out right without the bounded form ever being read. The
    // first also stops the test before a field is looked up in something that is not a map.
    ASSERT_TRUE(row.get("standard_answer")->items().front().is_map());
    ASSERT_NE(row.get("standard_answer")->items().front().get("sha256"), nullptr) << "not the bounded form";
    const std::string whole = "S 数据透视表位于 A18:B22，或 S 数据透视表位于 A20:B24；S 数据透视表的行为数据源第 2 列；"
                              "S!B12 的公式为 =SUM(B3:B10)；S!C3:E10 为数值格式；S 条件为小于；S 纸张方向为横向";
    // The standard answer survived the encoding completely, so its text must be the same as for
    // the plain assertions.
    EXPECT_EQ(office_row_standard_answer_text(row), whole);
    // The row field "1" reads as 数据源第 2 列 and the formula gains its equals sign, both taken from
    // the matching assertions. The missing value becomes 未设置, but the cut one says that its
    // content was not listed, so that it is not mistaken for an answer the student left out.
    EXPECT_EQ(office_row_candidate_answer_text(row),
              "A18:B22；数据源第 2 列；=SUM(B3:B10)；C3:E10 不符合要求（为数值格式）；"
              "未设置；（内容较多，未列出）");

    // A standard answer the engine summarised is taken whole from the question's rule of the row.
    Value cut = row;
    // Only the copy loses its standard answer; the summary put in its place holds a type and a
    // length but nothing from which words could be made.
    cut.as_map().set(Value("standard_answer"), Value::list({json::parse(
                                                   R"({"type": "object", "length": 2, "truncated": "work_limit",
                                                       "content_digest_complete": false})")}));
    // Without the question's record there is no source to restore from, so the row shows the fixed
    // left-out text.
    EXPECT_EQ(office_row_standard_answer_text(cut), OFFICE_ANSWER_LEFT_OUT);
    Value record = Value::map();
    // The first rule carries the full assertions under the row's id. The second has an id but no
    // standard answer, for the case where a rule is found and still cannot help.
    record.as_map().set(Value("scoring_rules"),
                        Value::list({Value(base::Map{{"id", "Q1-S01-R01"}, {"standard_answer", standard}}),
                                     Value(base::Map{{"id", "Q1-S02-R01"}})}));
    // The same cut row, pointed at the rule that has no standard answer.
    Value other = cut;
    other.as_map().set(Value("rule_id"), Value("Q1-S02-R01"));
    const Value result(base::Map{{"rows", Value::list({cut, other})}});
    // Rows are joined to rules by rule_id and not by position. The first gets its full wording
    // back, and the second keeps the left-out text instead of borrowing the first rule's answer.
    const Value restored = office_result_with_rule_answers(result, record);
    EXPECT_EQ(office_row_standard_answer_text(restored.get("rows")->items()[0]), whole);
    EXPECT_EQ(office_row_standard_answer_text(restored.get("rows")->items()[1]), OFFICE_ANSWER_LEFT_OUT);
    // A record without scoring rules leaves the result as it was. Comparing the canonical JSON
    // covers every field, not just the answer texts.
    EXPECT_EQ(json::dumps_canonical(office_result_with_rule_answers(result, Value::map())),
              json::dumps_canonical(result));
}

// What a report shows of each row: its ordinal, else its place; its logic in words; every text of the row.
TEST(OfficeOperationRules, ReportRowsAreNumberedAndTheirLogicIsInWords)
{
    // The four rows cover a given ordinal, an absent one and an empty one, together with logic as
    // a code, logic left out and logic already in words.
    const Value result = json::parse(R"({"rows": [
        {"ordinal": 7, "logic": "all", "requirement": "标题居中", "standard_answer": "居中", "candidate_answer": "left",
         "selector": "paragraphs[0].alignment"},
        {"logic": "any", "requirement": "副标题", "expected": "成果展示", "actual": null},
        {"requirement": "页边距", "standard_answer": "等于：2.5厘米", "candidate_answer": 2.54},
        {"logic": "并且", "ordinal": "", "requirement": "合计"}]})");
    // The empty record supplies no rules, so the texts rest on the rows' own fields.
    const Value report = office_report_result(result, Value::map());
    const auto rows = office_report_row_texts(report);
    // The count must hold before the loop, which uses the row index to read an array of four
    // expected entries.
    ASSERT_EQ(rows.size(), 4U);
    // Ordinal 7 is kept although the row comes first, and the next row is numbered 2 from its
    // place, not 8. The empty ordinal in the last row is treated like a missing one and becomes 4.
    const std::tuple<const char*, const char*, const char*, const char*> expected[] = {
        {"7", "居中", "左对齐", "并且"}, {"2", "成果展示", "未设置", "或者"}, {"3", "等于：2.5厘米", "2.54厘米", "单一"},
        {"4", "", "未设置", "并且"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [ordinal, standard, candidate, logic] = expected[i];
        EXPECT_EQ(rows[i].ordinal, ordinal) << i;
        EXPECT_EQ(rows[i].standard_answer, standard) << i;
        EXPECT_EQ(rows[i].candidate_answer, candidate) << i;
        EXPECT_EQ(rows[i].logic, logic) << i;
    }
    // The result as scored keeps its own values: the report's words are for the report.
    EXPECT_EQ(result.get("rows")->items()[0].get("logic")->as_text(), "all");
    // The helpers also work on a row that has not been through the report, where the logic is
    // still the code "all".
    EXPECT_EQ(office_row_logic_text(result.get("rows")->items()[0]), "并且");
    // The second argument is the row's zero-based place, so 1 gives "2" for a row without an
    // ordinal.
    EXPECT_EQ(office_row_ordinal_text(result.get("rows")->items()[1], 1), "2");

    // A row of a rule that names its setting reads as that setting.
    const Value record = json::parse(R"({"scoring_rules": [{"id": "R1", "reference_property": "shape.geometry"}]})");
    // The row itself has neither a selector nor a reference_property. Its rule_id leads to R1,
    // whose shape.geometry tells the report to read roundRect as a shape name.
    const Value shape = json::parse(R"({"rows": [{"rule_id": "R1", "standard_answer": "圆角矩形",
                                                   "candidate_answer": "roundRect"}]})");
    EXPECT_EQ(office_report_row_texts(office_report_result(shape, record)).front().candidate_answer, "圆角矩形");
}

// A presentation step's panel text is what its rules ask for, in rule order; a step without such rules keeps its
// label (empty here).
TEST(OfficeOperationRules, StepTextsComeFromTheirRulesRequirements)
{
    // The two rules of step S02 are separated by one of S01, so the text has to be collected by
    // step_id over the whole list. The trailing string is not an object and must be passed over.
    const Value record = json::parse(R"({"scoring_rules": [
        {"step_id": "Q001-S02", "requirement": "在末尾新增第 2 张幻灯片并输入标题“成果展示”"},
        {"step_id": "Q001-S01", "requirement": "将副标题改为“主题宣讲”"},
        {"step_id": "Q001-S02", "requirement": " 在该幻灯片正文中输入“谢谢” "},
        {"step_id": "Q001-S03", "requirement": ""}, "not a rule"]})");
    // The parts are trimmed and joined with a full-width comma, in the order of the rules.
    EXPECT_EQ(office_step_requirement_text(record, "Q001-S02"),
              "在末尾新增第 2 张幻灯片并输入标题“成果展示”，在该幻灯片正文中输入“谢谢”");
    EXPECT_EQ(office_step_requirement_text(record, "Q001-S01"), "将副标题改为“主题宣讲”");
    // An empty requirement adds nothing, and the empty result is what tells the caller to keep the
    // step's label.
    EXPECT_EQ(office_step_requirement_text(record, "Q001-S03"), "");
    // A record without a scoring_rules list is treated like one with no matching rule.
    EXPECT_EQ(office_step_requirement_text(json::parse("{}"), "Q001-S01"), "");
}

// The boolean argument selects the strict check, which demands the exact spelling of the file name
// and refuses symbolic links; without it a link to a regular file is enough.
TEST(OfficeOperationRules, CandidateChecksAndCaseRules)
{
    zedo::testing::TempDir dir;
    touch(dir / "wps.docx");
    EXPECT_TRUE(office_candidate_file_is_ready(dir / "wps.docx", true));
    // The strict check must fail on a name that differs only in case, even where the file system
    // itself would open it.
    EXPECT_FALSE(office_candidate_file_is_ready(dir / "WPS.docx", true));
    EXPECT_FALSE(office_candidate_file_is_ready(dir / "missing.docx", false));
    ZEDO_REQUIRE_SYMLINKS();
    // One link, checked both ways: the strict check looks at the link itself, the other at the
    // file it leads to.
    zedo::testing::make_symlink(dir / "wps.docx", dir / "link.docx");
    EXPECT_FALSE(office_candidate_file_is_ready(dir / "link.docx", true));
    EXPECT_TRUE(office_candidate_file_is_ready(dir / "link.docx", false));
    // The message follows the same flag. The strict one names case mismatch as a possible cause,
    // the other does not, since it makes no such demand.
    EXPECT_EQ(office_candidate_file_error("工作簿", "/a/b.xlsx", true), "工作簿不存在、不是普通文件或文件名大小写不匹配：/a/b.xlsx");
    EXPECT_EQ(office_candidate_file_error("候选文件", "/a/b.docx", false), "候选文件不存在或不是文件：/a/b.docx");
    // A field holding only blanks counts as missing, so it raises the same kind of error as an
    // absent field would need, with the field's name in it.
    EXPECT_EQ(zedo::testing::value_error_message([] { office_candidate_value(json::parse(R"({"x": " "})"), "x"); },
                                                 "none"),
              "candidate record field is required: x");
    // Surrounding blanks are removed, so the value can be used as a file name directly.
    EXPECT_EQ(office_candidate_value(json::parse(R"({"x": " WPS.docx "})"), "x"), "WPS.docx");
}

// Opening needs two things at once: an accepted document type, and a real location inside the
// candidate folder once links and parent steps are resolved.
TEST(OfficeOperationRules, OnlyDocumentsInsideTheCandidateFolderAreOpened)
{
    zedo::testing::TempDir dir;
    const fs::path folder = dir / u8"考生文件夹";
    touch(folder / "WPS.docx");
    touch(folder / "run.sh");
    touch(dir / "outside.docx");
    ZEDO_REQUIRE_SYMLINKS();
    // The link's own path lies inside the folder and ends in .docx, but its target is outside.
    zedo::testing::make_symlink(dir / "outside.docx", folder / "escape.docx");
    // A linked folder leads out one level higher in the path, so checking only the last component
    // for links would not notice it.
    zedo::testing::make_symlink(dir.path(), folder / "up");
    EXPECT_NO_THROW(require_openable_candidate(folder, folder / "WPS.docx"));
    // Each path breaks one condition: run.sh is inside but not a document, outside.docx is reached
    // through a link, a linked folder, a parent step and directly, and missing.docx does not
    // exist. A comparison of path prefixes alone would let the escaping ones through.
    for (const fs::path& refused : {folder / "run.sh", folder / "escape.docx", folder / "up" / "outside.docx",
                                    folder / ".." / "outside.docx", dir / "outside.docx", folder / "missing.docx"}) {
        EXPECT_THROW(require_openable_candidate(folder, refused), base::FileSystemError) << refused;
    }
}

// These two lines head the reference answer view: the points of the question, then the files the
// answer was written in.
TEST(OfficeOperationRules, ReferenceHeadingAndFileLine)
{
    // Without hundredths the units are themselves divided by 100, so 1850 of 2500 reads 18.5 of
    // 25.0. A whole number keeps one decimal here, unlike in the step points.
    EXPECT_EQ(reference_score_heading(json::parse(R"({"earned_units": 1850, "max_units": 2500})")),
              "评分结束。本题满分25.0分，考生得分18.5分");
    // Where hundredths exist they win: 1825 gives 18.25, with both decimals kept, and the 18 units
    // are ignored.
    EXPECT_EQ(reference_score_heading(json::parse(
                  R"({"earned_units": 18, "max_units": 25, "earned_hundredths": 1825, "max_hundredths": 2500})")),
              "评分结束。本题满分25.0分，考生得分18.25分");
    // The names come from the list if it has entries, then from the single candidate_document, and
    // finally from the default WORD.docx. An empty list counts as no list.
    EXPECT_EQ(reference_answer_file_line(json::parse(R"({"candidate_documents": ["a.docx", "b.docx"]})")),
              "作答文件：a.docx、b.docx");
    EXPECT_EQ(reference_answer_file_line(json::parse(R"({"candidate_documents": [], "candidate_document": "W.docx"})")),
              "作答文件：W.docx");
    EXPECT_EQ(reference_answer_file_line(Value::map()), "作答文件：WORD.docx");
}

// A question may spread over several documents; the ones to open follow the record's list and not
// the order on disk.
TEST(OfficeOperationRules, MsWordOpensEveryPresentListedDocumentOnce)
{
    zedo::testing::TempDir dir;
    touch(dir / "WORD.docx");
    touch(dir / "second.docx");
    // gone.docx is never created and second.docx is listed twice, so the expected result is two
    // paths in the order of first mention.
    const Value record = json::parse(R"({"candidate_documents": ["second.docx", "gone.docx", "WORD.docx",
                                                                  "second.docx"]})");
    EXPECT_EQ(ms_word_documents_to_open(record, dir / "WORD.docx"),
              (std::vector<fs::path>{dir / "second.docx", dir / "WORD.docx"}));
    // When none of the listed files exists, the given candidate path is returned, so the caller
    // still has one document to open.
    EXPECT_EQ(ms_word_documents_to_open(json::parse(R"({"candidate_documents": ["gone.docx"]})"), dir / "WORD.docx"),
              std::vector<fs::path>{dir / "WORD.docx"});
}

// A section id is mapped to the short name of its bank, and a practice subset is cut from the
// bank's records by index.
TEST(OfficeOperationRules, SectionsMapToRuntimeBanksAndSubsetsKeepTheirOrder)
{
    EXPECT_EQ(office_runtime_bank("wps_office_level2_spreadsheet"), "spreadsheet");
    EXPECT_EQ(office_runtime_bank("ms_word"), "word");
    // A section that is not an office one is refused with an error, not mapped to a default bank.
    EXPECT_THROW(office_runtime_bank("wps_basic"), base::ValueError);
    const Value records = json::parse("[1, 2, 3]");
    // The records follow the order of the indices, so {2, 0} on [1, 2, 3] gives [3,1].
    EXPECT_EQ(json::dumps_canonical(office_records_subset(records, std::vector<std::size_t>{2, 0})), "[3,1]");
    // Index 3 is one past the end of three records and must throw instead of being skipped, or the
    // subset would be shorter than asked for.
    EXPECT_THROW(office_records_subset(records, std::vector<std::size_t>{3}), base::ValueError);
}

} // namespace
} // namespace zedo::pages

namespace zedo::pages {
namespace {

// The panel adds a step's points after its label, so a label that already ends in the same points
// would show them twice.
TEST(OfficeOperationRules, SpreadsheetStepLabelsDropPointsThePanelAppends)
{
    // The suffix goes only if it equals the step's own points: with 25 units and divisor 10 the
    // step is worth 2.5, so [2.5分] is dropped, but with 20 units it is worth 2 and the label stays
    // whole. A space before the bracket goes with it. Malformed numbers such as "2." or "x", and
    // brackets that are not at the end, are left alone.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"设置公式 [2.5分]", "25", "设置公式"},
        {"设置公式 [2.5分]", "20", "设置公式 [2.5分]"},
        {"排序[2分]", "20", "排序"},
        {"排序 [2.分]", "20", "排序 [2.分]"},
        {"排序 [x分]", "20", "排序 [x分]"},
        {"排序 [2分] 后", "20", "排序 [2分] 后"},
        {"无分值", "20", "无分值"},
    };
    for (const auto& [label, units, shown] : cases) {
        const base::Value value = base::json::parse(units);
        EXPECT_EQ(office_step_display_label(label, &value, 10), shown) << label << " " << units;
    }
}

// The exam sessions a presentation question came from are read out of its Chinese source phrase,
// with the exam_sessions list as the fallback.
TEST(OfficeOperationRules, PresentationSourceSessionsComeFromTheSourcePhrase)
{
    // The phrase wins when it names sessions, so 75 and 76 are returned and 60 is not. A phrase
    // without a number falls back to 61. The ten-digit number is not taken as a session, and with
    // no fallback list the result is empty, as it is for an empty record.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"source_session": "本题为第75、76次考试真题；", "exam_sessions": [60]})", "[75,76]"},
        {R"({"source_session": "来源不明", "exam_sessions": [61]})", "[61]"},
        {R"({"source_session": "本题为第1234567890次考试真题"})", "[]"},
        {R"({})", "[]"},
    };
    for (const auto& [record, sessions] : cases)
        EXPECT_EQ(base::json::dumps_canonical(office_record_source_sessions(base::json::parse(record))), sessions)
            << record;
}

// The rules' judging logic reads in the report's words.
TEST(OfficeOperationRules, TheJudgingLogicReadsAsWords)
{
    // A row without logic stands for a single rule, and text that is already in words passes
    // through unchanged, so converting a row twice does no harm.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"logic": "all"})", "并且"}, {R"({"logic": "any"})", "或者"}, {R"({})", "单一"}, {R"({"logic": "单一"})", "单一"}};
    for (const auto& [row, text] : cases)
        EXPECT_EQ(office_row_logic_text(base::json::parse(row)), text) << row;
}

} // namespace
} // namespace zedo::pages
