/*
 * Checks how raw score reports become what the result windows show. JSON text is parsed into a
 * Value, which goes to the text formatters, the dashboard builders, the row filters or the table
 * grouping, and the returned models are compared with literal expectations. The Office and Word
 * variants are exercised side by side where they must agree. Many inputs leave fields out or hold
 * wrong types, because the builders must still produce a usable model from them.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "ui_kit/score_presentation.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

using base::Value;

Value json(const char* text)
{
    return base::json::parse(text);
}

TEST(ScoreTexts, TenthsAndHundredthsTables)
{
    struct Case {
        const char* units;
        const char* tenths;
        const char* hundredths;
        const char* hundredths_fixed;
    };
    // The same units are read on two scales: 120 is 12 in tenths and 1.2 in hundredths. 12.5 units
    // are 0.125 in hundredths, a tie that rounds to the even 0.12. Null and text count as zero.
    const Case cases[] = {
        {"120", "12", "1.2", "1.2"},      {"125", "12.5", "1.25", "1.25"}, {"12.5", "1.25", "0.12", "0.12"},
        {"0", "0", "0", "0.0"},           {"1200", "120", "12", "12.0"},   {"1250", "125", "12.5", "12.5"},
        {"1225", "122.5", "12.25", "12.25"}, {"null", "0", "0", "0.0"},    {"\"x\"", "0", "0", "0.0"},
        {"-5", "-0.5", "-0.05", "-0.05"},
    };
    for (const auto& c : cases) {
        const Value units = json(c.units);
        EXPECT_EQ(_wps_office_operation_score_text(units), c.tenths) << c.units;
        EXPECT_EQ(_wps_word_score_text(units), c.tenths) << c.units;
        EXPECT_EQ(_reference_hundredths_score_text(units), c.hundredths) << c.units;
        // The flag keeps one decimal on whole numbers, so 1200 gives "12.0" instead of "12"; texts
        // that already have decimals are unchanged.
        EXPECT_EQ(_reference_hundredths_score_text(units, true), c.hundredths_fixed) << c.units;
    }
    EXPECT_EQ(score_badge_text(7.0), "7");
    EXPECT_EQ(score_badge_text(7.25), "7.25");
    // Trimming must stop at the decimal point, or 10.0 would lose its own zero and read "1".
    EXPECT_EQ(score_badge_text(10.0), "10");
}

TEST(ScoreDashboard, SummaryCountsPercentAndFullScore)
{
    // Ten rows: 2 incomplete, 3 wrong, 5 correct; earned equals the maximum but incomplete rows forbid full score.
    std::string rows;
    for (const char* status : {"incomplete", "incomplete", "wrong", "wrong", "wrong", "correct", "correct",
                               "correct", "correct", "correct"}) {
        // The comma goes before the row unless the string is still empty, which keeps the array
        // valid JSON.
        rows += std::string(rows.empty() ? "" : ",") + "{\"status\":\"" + status + "\"}";
    }
    const auto model = build_wps_office_operation_score_dashboard_model(
        json(("{\"rows\":[" + rows + "],\"max_units\":100,\"earned_units\":100}").c_str()));
    // Incomplete rows take precedence in the summary: the 3 wrong rows are not mentioned while 2
    // are unscored.
    EXPECT_EQ(model.summary_text, "有 2 项暂未完成评分");
    EXPECT_FALSE(model.is_full_score);
    EXPECT_EQ(model.counts.at("all"), 10);
    EXPECT_EQ(model.counts.at("wrong"), 3);
    EXPECT_EQ(model.counts.at("correct"), 5);

    const auto partial = build_wps_word_score_dashboard_model(
        json(R"({"rows":[{"status":"wrong"},{"status":"correct"}],"max_units":100,"earned_units":75})"));
    // 75 units are shown in tenths as 7.5, while the percentage comes from the units themselves:
    // 75 of 100.
    EXPECT_EQ(partial.earned_score, "7.5");
    EXPECT_EQ(partial.max_score, "10");
    EXPECT_EQ(partial.progress_percent, 75);
    EXPECT_EQ(partial.summary_text, "还有 1 项需要调整");

    const auto full = build_wps_office_operation_score_dashboard_model(
        json(R"({"rows":[{"status":"correct"}],"max_units":80,"earned_units":80})"));
    EXPECT_TRUE(full.is_full_score);
    EXPECT_EQ(full.summary_text, "全部评分项均已通过");
    EXPECT_EQ(full.progress_percent, 100);

    // With neither rows nor a maximum there is nothing to divide by, so the percentage is 0 and 5
    // earned units do not count as a full score.
    const auto empty = build_wps_office_operation_score_dashboard_model(json(R"({"earned_units":5})"));
    EXPECT_EQ(empty.max_score, "0");
    EXPECT_EQ(empty.progress_percent, 0);
    EXPECT_FALSE(empty.is_full_score);
    EXPECT_EQ(empty.summary_text, "评分已完成");
    EXPECT_EQ(empty.counts.at("all"), 0);
}

TEST(ScoreDashboard, PercentRoundsHalfToEvenAndClamps)
{
    // The numbers are pasted in as JSON text, so a case can use a fraction or an exponent as well
    // as an integer.
    auto percent = [](const char* earned, const char* maximum) {
        return build_wps_office_operation_score_dashboard_model(
                   json((std::string("{\"earned_units\":") + earned + ",\"max_units\":" + maximum + "}").c_str()))
            .progress_percent;
    };
    EXPECT_EQ(percent("1", "8"), 12);  // 12.5 -> 12
    EXPECT_EQ(percent("3", "8"), 38);  // 37.5 -> 38
    EXPECT_EQ(percent("150", "100"), 100);
    EXPECT_EQ(percent("-5", "100"), 0);
    EXPECT_EQ(percent("12.5", "100"), 12);
    // The ratio is far outside the range of int, so it has to be limited to 100 before it is
    // converted.
    EXPECT_EQ(percent("1e300", "1"), 100);
}

TEST(ScoreRows, FilterAndMetricPalettes)
{
    const Value rows = json(R"([{"status":"wrong","ordinal":1},{"status":"correct"},"not a row",{"status":"wrong"}])");
    // "all" hands the list back unfiltered, even the string that is not a row. A named status
    // matches just the objects that carry it.
    EXPECT_EQ(filter_wps_office_operation_score_rows(rows.items(), "all").size(), 4u);
    EXPECT_EQ(filter_wps_word_score_rows(rows.items(), "wrong").size(), 2u);
    EXPECT_TRUE(filter_wps_office_operation_score_rows(rows.items(), "incomplete").empty());

    const ScoreMetricPalette neutral{color("text_secondary"), color("input_background"), color("border_default")};
    // A count of 0 gives the neutral colours whatever the status, so an empty metric does not draw
    // attention.
    EXPECT_EQ(wps_office_operation_score_metric_palette("wrong", 0), neutral);
    EXPECT_EQ(wps_office_operation_score_metric_palette("correct", 2),
              (ScoreMetricPalette{color("correct_text"), color("correct_background"), color("correct_border")}));
    EXPECT_EQ(wps_word_score_metric_palette("wrong", 1),
              (ScoreMetricPalette{color("wrong_text"), color("wrong_background"), color("wrong_border")}));
    const ScoreMetricPalette warning{color("warning_text"), color("warning_background"), color("warning_border")};
    EXPECT_EQ(wps_office_operation_score_metric_palette("incomplete", 3), warning);
    // With a count above 0, "all" uses the warning colours too, the same as "incomplete".
    EXPECT_EQ(wps_office_operation_score_metric_palette("all", 3), warning);
}

TEST(ReferenceGroups, DetailsAreNormalisedAndSpanRows)
{
    // The three rows cover a row with two details, a row without details that uses the alternative
    // field names, and a row whose ordinal and result are given explicitly.
    const auto groups = build_reference_score_table_groups(json(R"({"rows":[
        {"status":"correct","max_units":500,"earned_units":500,"logic":"并且",
         "details":[{"knowledge_point":"字体","status":"correct"},{"result":"正确"}]},
        {"score_units":300,"requirement":"页边距","candidate_answer":0,"max_hundredths":300},
        {"ordinal":9,"status":"wrong","reference_result":"部分正确","details":[{"status":"wrong","result":""}]}
    ]})"));
    ASSERT_EQ(groups.size(), 3u);
    const auto& first = groups[0];
    // The group spans one table row per detail, two here.
    EXPECT_EQ(first.rowspan, 2);
    EXPECT_EQ(first.result, "正确");
    EXPECT_EQ(first.logic, "并且");
    // This row has no ordinal, so its position counted from 1 is used.
    EXPECT_EQ(first.ordinal.as_int(), 1);
    EXPECT_EQ(first.details[0].result, "正确");
    EXPECT_EQ(first.details[1].status, "correct"); // only the result "正确" was given
    // An answer that was not given stays an empty optional, which keeps it apart from an answer of
    // 0.
    EXPECT_FALSE(first.details[1].candidate_answer);

    const auto& second = groups[1];
    EXPECT_EQ(second.ordinal.as_int(), 2);
    // There is no max_units in this row, so score_units supplies the 300.
    EXPECT_EQ(second.max_units.as_int(), 300);
    EXPECT_EQ(second.earned_units.as_int(), 0);
    EXPECT_EQ(second.logic, "单一");
    // No status was given either; with 0 earned out of 300 the row counts as wrong, and the result
    // text follows from that.
    EXPECT_EQ(second.status, "wrong");
    EXPECT_EQ(second.result, "错误");
    EXPECT_EQ(second.rowspan, 1);
    // A row without details becomes its own single detail, so the table has a line to draw for it.
    EXPECT_EQ(second.details[0].requirement, "页边距");
    EXPECT_EQ(second.details[0].status, "wrong");
    // The number 0 is a real answer and must be printed; an absent answer and a null one both give
    // empty text.
    EXPECT_EQ(reference_score_detail_text(second.details[0].candidate_answer), "0");
    EXPECT_EQ(reference_score_detail_text(std::nullopt), "");
    EXPECT_EQ(reference_score_detail_text(Value()), "");
    // The two hundredths fields are independent: the maximum was given, and the missing earned
    // value is not filled in with 0.
    ASSERT_TRUE(second.max_hundredths);
    EXPECT_FALSE(second.earned_hundredths);

    // The explicit ordinal wins over the position, which would have been 3.
    EXPECT_EQ(groups[2].ordinal.as_int(), 9);
    EXPECT_EQ(groups[2].result, "部分正确");
    EXPECT_EQ(groups[2].details[0].result, "错误"); // an empty result counts as missing
    EXPECT_TRUE(build_reference_score_table_groups(json("{}")).empty());
}

} // namespace
} // namespace zedo::ui_kit
