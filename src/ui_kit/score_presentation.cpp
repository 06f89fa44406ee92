/*
 * Turns a scoring result, held as a generic value, into the texts, counts, percentage and colours
 * of a score display. Numbers go through value_rational into exact fractions, so that dividing and
 * comparing bring no rounding error; rounding happens only when a text or the percentage is made.
 * Missing or malformed members count as zero, empty text or no rows, so an incomplete result still
 * gives a model. The Word functions forward to the office ones, and a change there affects both.
 */
#include "ui_kit/score_presentation.h"

#include <algorithm>
#include <cmath>

#include "base/json.h"
#include "base/numbers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

using base::Rational;
using base::Value;

const Value* member(const Value& map, const char* key)
{
    // The pointer leads into the map and must not outlive it; null stands for a missing key as
    // well as for a value that is not a map.
    return map.is_map() ? map.as_map().find(key) : nullptr;
}

// A member as text: empty when absent or null, the text itself, otherwise its JSON form (numbers, flags).
std::string member_text(const Value& map, const char* key)
{
    const Value* value = member(map, key);
    return value ? reference_score_detail_text(*value) : std::string();
}

Rational units_of(const Value* value)
{
    // Merges absent and unusable values into 0; code that must tell them apart calls
    // value_rational itself.
    return value_rational(value).value_or(Rational(0));
}

std::vector<Value> rows_of(const Value& result)
{
    const Value* rows = member(result, "rows");
    if (rows == nullptr || !rows->is_sequence()) {
        return {};
    }
    return rows->items();
}

} // namespace

std::optional<Rational> value_rational(const Value* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_bool()) {
        return Rational(value->as_bool() ? 1 : 0);
    }
    if (value->is_int()) {
        return Rational(value->as_int());
    }
    if (value->is_float()) {
        // Infinity and NaN have no fraction form, so they give nothing, like a text does, even one
        // made of digits.
        return std::isfinite(value->as_float()) ? std::optional(base::to_rational(value->as_float())) : std::nullopt;
    }
    if (value->is_decimal() && value->as_decimal().is_finite()) {
        return value->as_decimal().to_rational();
    }
    return std::nullopt;
}

std::string _wps_office_operation_score_text(const Value& units)
{
    // Units are tenths of a point: 80 gives 8 and the text "8", while 85 gives 17/2 and goes on to
    // the decimal form.
    const Rational points = units_of(&units) / 10;
    if (points.get_den() == 1) {
        return points.get_num().get_str();
    }
    // Shortest round-trip text of the nearest double, without the exponent form for ordinary scores.
    return base::float_repr(base::to_double(points));
}

std::string _wps_word_score_text(const Value& units)
{
    return _wps_office_operation_score_text(units);
}

std::string _reference_hundredths_score_text(const Value& units, bool fixed)
{
    const Rational value = units_of(&units) / 100;
    if (fixed) {
        // Times ten, a whole number means one decimal is enough: 250 units are 2.5, tenfold 25, so
        // one decimal is shown. 255 units are 2.55, tenfold 25.5, so the two-decimal line below is
        // used.
        const Rational tenfold = value * 10;
        if (tenfold.get_den() == 1) {
            return base::format_fixed(value, 1);
        }
    }
    return base::format_fixed(value, 2, true);
}

std::string score_badge_text(double points)
{
    return base::format_g(points);
}

OfficeScoreDashboardModel build_wps_office_operation_score_dashboard_model(const Value& result)
{
    OfficeScoreDashboardModel model;
    const auto rows = rows_of(result);
    // All four keys are set up front, so each can be read even without rows. "all" includes rows
    // with an unknown status, so the other three may add up to less.
    model.counts = {{"all", static_cast<int>(rows.size())}, {"correct", 0}, {"wrong", 0}, {"incomplete", 0}};
    for (const auto& row : rows) {
        const std::string status = member_text(row, "status");
        if (status == "correct" || status == "wrong" || status == "incomplete") {
            ++model.counts[status];
        }
    }
    // Stands in for an absent member, so that the score text becomes "0".
    const Value null_units;
    const Value* earned_value = member(result, "earned_units");
    const Value* max_value = member(result, "max_units");
    const Rational earned = units_of(earned_value);
    const Rational maximum = units_of(max_value);
    model.earned_score = _wps_office_operation_score_text(earned_value ? *earned_value : null_units);
    model.max_score = _wps_office_operation_score_text(max_value ? *max_value : null_units);
    // A maximum of 0 would divide by zero; the percentage then keeps the model's initial value.
    if (maximum != 0) {
        // Clamped before rounding, so that no ratio is too large to convert.
        const Rational ratio = earned * 100 / maximum;
        // 85 of 120 is 70.83 and gives 71. Rounding can reach 100 early: 249 of 250 is 99.6 and
        // shows 100, which is why the full score below is decided from the exact units.
        model.progress_percent =
            ratio >= 100 ? 100 : ratio <= 0 ? 0 : static_cast<int>(base::round_half_even(ratio).get_si());
    }
    const int incomplete = model.counts["incomplete"];
    const int wrong = model.counts["wrong"];
    model.is_full_score = maximum != 0 && earned == maximum && incomplete == 0;
    // Unfinished rows come first, because neither success nor a number of errors is final while
    // some are still unscored.
    if (incomplete > 0) {
        model.summary_text = "有 " + std::to_string(incomplete) + " 项暂未完成评分";
    } else if (model.is_full_score) {
        model.summary_text = "全部评分项均已通过";
    } else if (wrong > 0) {
        model.summary_text = "还有 " + std::to_string(wrong) + " 项需要调整";
    } else {
        model.summary_text = "评分已完成";
    }
    return model;
}

OfficeScoreDashboardModel build_wps_word_score_dashboard_model(const Value& result)
{
    return build_wps_office_operation_score_dashboard_model(result);
}

std::vector<Value> filter_wps_office_operation_score_rows(const std::vector<Value>& rows, const std::string& status)
{
    if (status == "all") {
        return rows;
    }
    std::vector<Value> kept;
    for (const auto& row : rows) {
        const Value* own = member(row, "status");
        // A row without a text status matches no filter but "all". Kept rows are copies in their
        // original order.
        if (own != nullptr && own->is_text() && own->as_text() == status) {
            kept.push_back(row);
        }
    }
    return kept;
}

std::vector<Value> filter_wps_word_score_rows(const std::vector<Value>& rows, const std::string& status)
{
    return filter_wps_office_operation_score_rows(rows, status);
}

ScoreMetricPalette wps_office_operation_score_metric_palette(const std::string& status, int count)
{
    auto palette = [](const char* text, const char* background, const char* border) {
        return ScoreMetricPalette{color(text), color(background), color(border)};
    };
    // Tested before the status, so a metric with nothing to count looks neutral even for "wrong".
    // From the last line, "all" and "incomplete" get the warning colours.
    if (count == 0) {
        return palette("text_secondary", "input_background", "border_default");
    }
    if (status == "correct") {
        return palette("correct_text", "correct_background", "correct_border");
    }
    if (status == "wrong") {
        return palette("wrong_text", "wrong_background", "wrong_border");
    }
    return palette("warning_text", "warning_background", "warning_border");
}

ScoreMetricPalette wps_word_score_metric_palette(const std::string& status, int count)
{
    return wps_office_operation_score_metric_palette(status, count);
}

std::string reference_score_detail_text(const std::optional<Value>& value)
{
    if (!value || value->is_null()) {
        return {};
    }
    // A text is returned as it is, since its JSON form would add quotes and escapes.
    return value->is_text() ? value->as_text() : base::json::dumps_canonical(*value);
}

} // namespace zedo::ui_kit
