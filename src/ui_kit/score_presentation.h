#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::ui_kit {

/// The dashboard of an office operation score window, built from a score result.
struct OfficeScoreDashboardModel {
    std::string earned_score;       ///< `earned_units` in points (tenths text).
    std::string max_score;          ///< `max_units` in points (tenths text).
    int progress_percent = 0;       ///< 0..100.
    std::string summary_text;       ///< One of the four summary sentences.
    std::map<std::string, int> counts; ///< "all", "correct", "wrong", "incomplete" -> number of rows.
    bool is_full_score = false;
};

/// The colours of a metric card: text, background and border tokens resolved to colours.
struct ScoreMetricPalette {
    std::string text;
    std::string background;
    std::string border;

    bool operator==(const ScoreMetricPalette&) const = default;
};

/// One detail line of a reference score group.
struct ReferenceScoreDetail {
    std::string knowledge_point;
    std::string requirement;
    std::string standard_answer;
    std::optional<base::Value> candidate_answer; ///< As the row gave it; absent when missing.
    std::string result;
    std::string status;
};

/// One logical score row of the classic score table; it spans `rowspan` physical rows.
struct ReferenceScoreGroup {
    base::Value ordinal;
    base::Value max_units;
    base::Value earned_units;
    std::optional<base::Value> max_hundredths;
    std::optional<base::Value> earned_hundredths;
    std::string logic;
    std::string status;
    std::string result;
    int rowspan = 0;
    std::vector<ReferenceScoreDetail> details;
};

/// The exact value of a number (int, decimal, float or bool), or nothing for any other value or NaN/infinity.
std::optional<base::Rational> value_rational(const base::Value* value);

/// The points text of a unit count in tenths: whole points without decimals (120 -> "12"), otherwise the shortest
/// decimal that reads back as the same number (125 -> "12.5", 12.5 -> "1.25"). Absent or non-numbers count as 0.
std::string _wps_office_operation_score_text(const base::Value& units);
/// The document pages' name for the same text.
std::string _wps_word_score_text(const base::Value& units);

/// The points text of a count in hundredths. Default mode: two decimals with trailing zeros and a bare point
/// removed (1250 -> "12.5"). Fixed mode: one decimal when the tenfold value is whole (1200 -> "12.0").
std::string _reference_hundredths_score_text(const base::Value& units, bool fixed = false);

/// The score of the result badge formatted like "%g" (10.0 -> "10", 7.25 -> "7.25").
std::string score_badge_text(double points);

/// The dashboard model of an office score result (a map with `rows`, `max_units`, `earned_units`).
OfficeScoreDashboardModel build_wps_office_operation_score_dashboard_model(const base::Value& result);
OfficeScoreDashboardModel build_wps_word_score_dashboard_model(const base::Value& result);

/// The rows with exactly that status, or every row for "all". Rows that are not maps never match a status.
std::vector<base::Value> filter_wps_office_operation_score_rows(const std::vector<base::Value>& rows,
                                                                const std::string& status);
std::vector<base::Value> filter_wps_word_score_rows(const std::vector<base::Value>& rows, const std::string& status);

/// The metric card colours of a status and its count; a count of 0 is always the neutral palette.
ScoreMetricPalette wps_office_operation_score_metric_palette(const std::string& status, int count);
ScoreMetricPalette wps_word_score_metric_palette(const std::string& status, int count);

/// One group per row of the result, in row order, with every detail normalised.
std::vector<ReferenceScoreGroup> build_reference_score_table_groups(const base::Value& result);

/// The text of a table cell: empty for an absent (null) value, else the value as text (0 shows as "0").
std::string reference_score_detail_text(const std::optional<base::Value>& value);

/// The uniform layout groups of the metric cards.
inline constexpr const char* WPS_OFFICE_OPERATION_METRIC_GROUP = "wps_office_operation_metric";
inline constexpr const char* WPS_WORD_METRIC_GROUP = "wps_word_metric";
inline constexpr const char* WPS_CHAPTER_METRIC_GROUP = "wps_chapter_metric";

} // namespace zedo::ui_kit
