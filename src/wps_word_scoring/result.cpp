/*
 * Builds the score row of a rule and adds rows up into a summary. decided_word_row derives status
 * and answer from an outcome and hands them to make_word_row, whose unit and status keys
 * summarize_rows later reads back. Unit amounts pass through units_of on the way in and again as
 * sums, so a bad amount raises ValueError instead of entering a total.
 */
#include "wps_word_scoring/result.h"

#include <cmath>

#include "base/errors.h"
#include "wps_spreadsheet_scoring/value_words.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::wps_word_scoring {

namespace {

base::Value units_of(double number)
{
    if (!std::isfinite(number) || number < 0 || std::floor(number * 2) != number * 2) {
        throw base::ValueError("WPS Word score units must be finite nonnegative half-unit values");
    }
    // The bound stays below the largest 64-bit integer, about 9.22e18, so the cast is defined.
    // Larger whole numbers remain floats.
    if (std::floor(number) == number && number < 9.0e18) {
        return static_cast<std::int64_t>(number);
    }
    return number;
}

// Expects a value made by units_of, which is either an integer or a float.
double units_number(const base::Value& value)
{
    return value.is_int() ? static_cast<double>(value.as_int64()) : value.as_float();
}

} // namespace

base::Value score_units_value(const base::Value& value)
{
    const auto number = to_float(value);
    if (!number) {
        throw base::ValueError("WPS Word score units must be finite half-unit values");
    }
    return units_of(*number);
}

base::Value make_word_row(const base::Value& rule, const std::string& status, base::Value candidate_answer,
                          bool ooxml_row)
{
    auto key_or = [&](std::string_view key, base::Value fallback) {
        const base::Value* value = rule.get(key);
        return value != nullptr ? *value : fallback;
    };
    const base::Value* units = rule.get("score_units");
    // A rule without score_units is worth 0. An invalid amount throws here, before any of the row
    // is built.
    const base::Value max_units = score_units_value(units == nullptr ? base::Value(0) : *units);
    base::Value requirement = key_or("requirement", "");
    if (!ooxml_row && rule.get("display_requirement") != nullptr) {
        requirement = *rule.get("display_requirement");
    }
    const base::Value* standard = rule.get("standard_answer");
    base::Map row;
    row.set("ordinal", key_or("source_ordinal", base::Value()));
    row.set("max_units", max_units);
    row.set("earned_units", status == "correct" ? max_units : base::Value(0));
    row.set("logic", key_or("logic", "单一"));
    row.set("knowledge_point", key_or("knowledge_point", "WPS文字操作"));
    row.set("requirement", std::move(requirement));
    base::Value expected = key_or("expected", base::Value());
    // A document rule's expected value is a model value of its selector, shown as the candidate's answer is.
    const base::Value* selector = rule.get("selector");
    // A standard_answer given by the rule takes precedence, so the wording is produced only when
    // it is absent and the selector is text.
    if (standard == nullptr && ooxml_row && !expected.is_null() && selector != nullptr && selector->is_text())
        expected = base::Value(wps_spreadsheet_scoring::value_in_words(selector->as_text(), expected));
    row.set("standard_answer", standard != nullptr ? *standard : std::move(expected));
    row.set("candidate_answer", std::move(candidate_answer));
    row.set("status", status);
    row.set("correct", status == "correct");
    row.set("rule_id", key_or("id", base::Value()));
    return base::Value(std::move(row));
}

base::Value decided_word_row(const base::Value& rule, const base::Value& outcome)
{
    // A map without "correct" is not treated as a decision record: it falls through to the last
    // line, where its own truth decides and the whole map is shown as the answer.
    if (outcome.is_map() && outcome.get("correct") != nullptr) {
        const base::Value* answer = outcome.get("candidate_answer");
        return make_word_row(rule, base::truthy(*outcome.get("correct")) ? "correct" : "wrong",
                             answer != nullptr ? *answer : base::Value(), false);
    }
    return make_word_row(rule, base::truthy(outcome) ? "correct" : "wrong", outcome, false);
}

base::Value summarize_rows(const base::Value& rows)
{
    double earned = 0;
    double maximum = 0;
    std::int64_t incomplete = 0;
    for (const base::Value& row : rows.items()) {
        const base::Value* row_earned = row.get("earned_units");
        const base::Value* row_max = row.get("max_units");
        // Units are checked again because rows may come from elsewhere; a missing amount counts as
        // 0. Halves are exact in binary, so adding 2.5 and 0.5 gives exactly 3, which is then
        // stored as an integer.
        earned += units_number(score_units_value(row_earned == nullptr ? base::Value(0) : *row_earned));
        maximum += units_number(score_units_value(row_max == nullptr ? base::Value(0) : *row_max));
        const base::Value* status = row.get("status");
        incomplete += status != nullptr && status->is_text() && status->as_text() == "incomplete" ? 1 : 0;
    }
    base::Map result;
    result.set("earned_units", units_of(earned));
    result.set("max_units", units_of(maximum));
    result.set("incomplete_count", incomplete);
    result.set("rows", rows);
    return base::Value(std::move(result));
}

} // namespace zedo::wps_word_scoring
