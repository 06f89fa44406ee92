// The projection of a whole-question presentation score onto the registered total of the untouched snapshot
// that the session's own install put in place.
#include <algorithm>
#include <cmath>

#include "wps_presentation_scoring/bank/reference_scores.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"

namespace zedo::wps_presentation_scoring {

using base::Value;

namespace {

// Takes the direct outcome of a map lookup, so a missing key (null pointer) and a non-numeric
// value both give nothing. Integers and floats both come out as double, so a stored 15 and a
// stored 15.0 compare equal in projectable.
std::optional<double> number_of(const Value* value)
{
    if (value == nullptr || !(value->is_int() || value->is_float())) {
        return std::nullopt;
    }
    return value->is_int() ? value->as_int().get_d() : value->as_float();
}

// Whole unit counts are written as integers, halves as fractions, as the scorer writes its sums.
Value units_value(double units)
{
    // 75.0 equals its own floor and becomes the integer 75; 37.5 has the floor 37 and stays 37.5.
    return std::floor(units) == units ? Value(static_cast<std::int64_t>(units)) : Value(units);
}

// A single row without a number under `key` voids the whole sum instead of counting as 0, which
// makes projectable refuse the result. Each row must already be known to be a map.
std::optional<double> sum_rows(const Value::Items& rows, std::string_view key)
{
    double total = 0;
    for (const Value& row : rows) {
        const std::optional<double> units = number_of(row.get(key));
        if (!units) {
            return std::nullopt;
        }
        total += *units;
    }
    return total;
}

// A row whose status is absent or not text counts towards no status.
std::int64_t count_status(const Value::Items& rows, std::string_view status)
{
    return std::count_if(rows.begin(), rows.end(), [&](const Value& row) {
        const Value* value = row.get("status");
        return value != nullptr && value->is_text() && value->as_text() == status;
    });
}

// The count must be stored as an integer: with 3 expected, a float 3.0 or a missing key fails.
bool count_equals(const Value& result, std::string_view key, std::int64_t expected)
{
    const Value* value = result.get(key);
    return value != nullptr && value->is_int() && value->as_int() == Value(expected).as_int();
}

// Only a result whose rows and sums agree with each other, over the whole 150 units, is projected.
bool projectable(const Value& result)
{
    // This shape check has to come first, because the sums and counts below look up keys in each
    // row. An empty list is refused here too.
    const Value* rows = result.is_map() ? result.get("rows") : nullptr;
    if (rows == nullptr || !rows->is_list() || rows->items().empty() ||
        !std::all_of(rows->items().begin(), rows->items().end(), [](const Value& row) { return row.is_map(); })) {
        return false;
    }
    const std::optional<double> maximum = sum_rows(rows->items(), "max_units");
    const std::optional<double> earned = sum_rows(rows->items(), "earned_units");
    // Exact comparison of doubles works because whole and half units have exact binary forms, so
    // adding them leaves no rounding error. Both sums are known to be present by the time the
    // totals are compared, so a result that lacks a total fails.
    return maximum && earned && *maximum == REFERENCE_FULL_ANSWER_UNITS &&
           number_of(result.get("max_units")) == maximum && number_of(result.get("earned_units")) == earned &&
           count_equals(result, "correct_count", count_status(rows->items(), "correct")) &&
           count_equals(result, "wrong_count", count_status(rows->items(), "wrong")) &&
           count_equals(result, "incomplete_count", count_status(rows->items(), "incomplete"));
}

Value projected_row(const std::string& rule_id, const Value& step_id, const std::string& requirement,
                    const std::string& status, double expected, double actual, double earned, double maximum)
{
    base::Map row;
    row.set("rule_id", rule_id);
    row.set("step_id", step_id);
    row.set("knowledge_point", "WPS演示参考评分");
    row.set("requirement", requirement);
    row.set("expected", units_value(expected));
    row.set("actual", units_value(actual));
    row.set("status", status);
    row.set("earned_units", units_value(earned));
    row.set("max_units", units_value(maximum));
    return Value(std::move(row));
}

// One row for the registered total when it is above 0, one for the rest of the 150 units when any is left.
Value projected_rows(double total, const std::string& prefix, const Value& step)
{
    // With a total of 97.5 the remainder is 52.5: one correct row of 97.5 out of 97.5 and one
    // wrong row of 0 out of 52.5, which again add up to 97.5 out of 150. A total of 0 leaves just
    // the wrong row, and 150 just the correct one.
    const double remaining = REFERENCE_FULL_ANSWER_UNITS - total;
    Value rows = Value::list();
    if (total > 0) {
        rows.append(
            projected_row(prefix + "-earned", step, "已登记参考快照的总评分", "correct", total, total, total, total));
    }
    if (remaining > 0) {
        rows.append(projected_row(prefix + "-remaining", step, "已登记参考快照的未得分部分", "wrong", remaining, 0, 0,
                                  remaining));
    }
    return rows;
}

} // namespace

Value WpsPresentationSession::calibrated(const Value& result, const Marker& marker) const
{
    // The lookup gets the record as given, not question(), whose id and file fields were rewritten
    // for the spreadsheet layer and would not agree with the bank file.
    const std::optional<double> total = reference_total_units_for_snapshot(m_presentation_question, candidate_folder(),
                                                                           marker.step_id, marker.kind, asset_root());
    return total ? _calibrated_reference_result(result, units_value(*total), marker.step_id.value_or(""), marker.kind)
                 : result;
}

Value WpsPresentationSession::_calibrated_reference_result(const Value& result, const Value& reference_units,
                                                           const std::string& step_id,
                                                           const std::string& snapshot_kind) const
{
    const std::optional<double> total = number_of(&reference_units);
    // The range test is written as a negated "inside" test so that NaN, which fails both
    // comparisons, is refused as well. Passing projectable also proves that the rows, sums and
    // counts exist, which the unchecked dereferences of result.get below rely on.
    if (!total || !(*total >= 0 && *total <= REFERENCE_FULL_ANSWER_UNITS) || !projectable(result)) {
        return result;
    }
    const Value step = step_id.empty() ? Value() : Value(step_id);
    // Step "Q003-S02" with kind "answers" gives row ids that start with
    // "reference-Q003-S02-answers"; without a step, the question id takes that place.
    const std::string prefix = "reference-" + (step_id.empty() ? question_id() : step_id) + "-" + snapshot_kind;
    const Value rows = projected_rows(*total, prefix, step);
    Value projection = result;
    base::Map& map = projection.as_map();
    // The scorer's own figures are read from `result` and stored under names such as
    // "raw_earned_units", so the plain keys can be overwritten below without losing them.
    for (const char* key : {"earned_units", "max_units", "correct_count", "wrong_count", "incomplete_count"}) {
        map.set(std::string("raw_") + key, *result.get(key));
    }
    map.set("raw_rows", *result.get("rows"));
    map.set("rows", rows);
    map.set("earned_units", units_value(*total));
    map.set("max_units", units_value(REFERENCE_FULL_ANSWER_UNITS));
    // Counted from the projected rows so that the counts agree with them: a total of 97.5 gives 1
    // correct and 1 wrong, 150 gives 1 and 0. No projected row is ever incomplete, hence the fixed
    // 0.
    map.set("correct_count", count_status(rows.items(), "correct"));
    map.set("wrong_count", count_status(rows.items(), "wrong"));
    map.set("incomplete_count", 0);
    map.set("reference_snapshot_calibrated", true);
    map.set("reference_snapshot_question_id", question_id());
    map.set("reference_snapshot_step_id", step);
    map.set("reference_snapshot_kind", snapshot_kind);
    return projection;
}

} // namespace zedo::wps_presentation_scoring
