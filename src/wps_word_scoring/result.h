#pragma once

#include <string>

#include "base/value.h"

namespace zedo::wps_word_scoring {

/// The checked unit value of a rule or row: a whole number as an integer, a half as a float (2.5). Raises
/// ValueError "WPS Word score units must be finite half-unit values" for a value that does not convert to a
/// number and "WPS Word score units must be finite nonnegative half-unit values" for one that is not finite,
/// negative or not a multiple of 0.5.
base::Value score_units_value(const base::Value& value);

/// The row of one rule (keys ordinal, max_units, earned_units, logic, knowledge_point, requirement,
/// standard_answer, candidate_answer, status, correct, rule_id). "ooxml" rows show `requirement` only; other
/// engines prefer `display_requirement`. Status "correct" earns the rule's units, anything else none.
base::Value make_word_row(const base::Value& rule, const std::string& status, base::Value candidate_answer,
                          bool ooxml_row);

/// The row of an outcome that decided: a map with `correct` and `candidate_answer`, or a bare value whose
/// truth decides and which is shown as the answer.
base::Value decided_word_row(const base::Value& rule, const base::Value& outcome);

/// {earned_units, max_units, incomplete_count, rows}: the checked sums of the rows.
base::Value summarize_rows(const base::Value& rows);

} // namespace zedo::wps_word_scoring
