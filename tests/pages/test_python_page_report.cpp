/*
 * Checks how a scored row of the Python page becomes a status, and how the statuses become the
 * summary line of the report. Small text helpers for the subtitle and for numbers are covered too,
 * as are the scoring helpers.
 */
#include <gtest/gtest.h>

#include "pages/python_page_report.h"
#include "pages/python_page_scoring.h"

namespace zedo::pages {
namespace {

using base::Value;

subjects::PythonScoringRow row(Value score, Value earned, std::string result)
{
    subjects::PythonScoringRow row;
    row.score = std::move(score);
    row.earned = std::move(earned);
    row.result = std::move(result);
    return row;
}

TEST(PythonPageReport, RowStatusFollowsScoreEarnedAndResult)
{
    struct Case {
        subjects::PythonScoringRow row;
        ReportRowStatus status;
    };
    // Earning at least the score passes, even 3 of 2. A row worth zero follows its result text
    // instead: correct passes, wrong or failed is ignored, and another text needs improvement.
    // Partial needs something between, such as 1.5 of 4.
    const Case cases[] = {
        {row(2, 2, "正确"), ReportRowStatus::passed},    {row(2, 3, "正确"), ReportRowStatus::passed},
        {row(0, 0, "正确"), ReportRowStatus::passed},    {row(0, 0, "错误"), ReportRowStatus::ignored},
        {row(0.0, 0, "失败"), ReportRowStatus::ignored}, {row(4, 1.5, "错误"), ReportRowStatus::partial},
        {row(4, 0, "错误"), ReportRowStatus::improve},   {row(0, 0, "其他"), ReportRowStatus::improve},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report_row_status(c.row), c.status) << c.row.score.type_name() << " " << c.row.result;
    }
}

TEST(PythonPageReport, CountsSubtitleAndNumbers)
{
    EXPECT_EQ(report_counts_text({}), "暂无评分点");
    // The row with 1 of 3 is partial, yet it is counted under 待改进, so the three groups add up to
    // the total.
    EXPECT_EQ(report_counts_text({row(2, 2, "正确"), row(0, 0, "错误"), row(3, 1, "错误")}),
              "共 3 项评分点 · 已通过 1 项 · 待改进 1 项 · 忽略 1 项");
    // An empty part is dropped together with its separator.
    EXPECT_EQ(report_subtitle("二级Python", "", "3"), "二级Python · 第 3 题");
    EXPECT_EQ(report_subtitle("", "", ""), "Python 练习 · 逐项查看评分结果");
    EXPECT_EQ(report_number(6), "6");
    EXPECT_EQ(report_number(2.5), "2.5");
    // Numbers keep at most two decimals, without trailing zeros.
    EXPECT_EQ(report_number(1.0 / 3), "0.33");
}

TEST(PythonPageScoring, LearningRecordsCorrectOnlyForARealTotal)
{
    EXPECT_EQ(python_score_correct(0, 0), std::nullopt);
    EXPECT_EQ(python_score_correct(6, 6), true);
    EXPECT_EQ(python_score_correct(6, 5.5), false);
    EXPECT_FALSE(is_scoring_config_present(std::nullopt));
    EXPECT_FALSE(is_scoring_config_present(Value::map()));
    EXPECT_TRUE(is_scoring_config_present(base::Value(base::Map{{"points", Value::list()}})));
    EXPECT_EQ(idle_command({"py", "-3.5"}), (subjects::PythonCommand{"py", "-3.5", "-m", "idlelib"}));
}

} // namespace
} // namespace zedo::pages
