#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// Bounds of every spreadsheet rule, row and result.
inline constexpr long MAX_TOTAL_UNITS = 2147483647;
inline constexpr std::size_t MAX_RESULT_ROWS = 256;
inline constexpr std::size_t MAX_RESULT_JSON_BYTES = 4194304;
inline constexpr std::size_t MAX_RULE_ID_LENGTH = 128;
inline constexpr std::size_t MAX_SYNTHETIC_RULE_ID_LENGTH = 256;
inline constexpr long MAX_RULE_ORDINAL = 1000000;
inline constexpr std::size_t MAX_NUMERIC_COEFFICIENT_DIGITS = 10000;
inline constexpr long MAX_NUMERIC_ADJUSTED_EXPONENT = 10000;
inline constexpr std::size_t MAX_INTEGER_BIT_LENGTH = 40000;

/// The keys of a score row, in the order in which a row is written.
inline constexpr std::array<std::string_view, 10> ROW_FIELDS = {
    "ordinal", "max_units", "earned_units", "logic", "knowledge_point",
    "requirement", "standard_answer", "candidate_answer", "status", "rule_id"};

/// A rule, row or result that breaks the scoring contract; the message is its only content.
class RuleConfigurationError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// True for integers; false for booleans and every other kind.
bool is_strict_integer(const base::Value& value);

/// Returns the id when it is an ASCII letter or digit followed by letters, digits and "._:#/-", at most 128
/// characters (256 when `allow_child` is set); else RuleConfigurationError.
const std::string& validate_rule_id(const base::Value& value, bool allow_child);

/// Returns the ordinal when it is an integer from 1 to 1000000; null passes when `required` is false.
const base::Value& validate_rule_ordinal(const base::Value& value, bool required);

/// Refuses a rule that holds output-only keys, or both `source_ordinal` and `ordinal`.
void validate_rule_input_aliases(const base::Value& rule);

/// Builds the row of one evaluated rule. `earned_units` defaults to the rule's `score_units` for "correct" and
/// to 0 otherwise; texts and answers are made safe with `safe_json_value`.
base::Value make_score_row(const base::Value& rule, std::string_view status, const base::Value& candidate_answer,
                           const std::optional<base::Value>& earned_units = std::nullopt);

/// The same with a candidate answer that is already in its safe form (what `safe_json_value` made of it), and
/// the rule's safe standard answer when it was made beforehand (`safe_standard_answer`).
base::Value make_score_row_of_safe_answer(const base::Value& rule, std::string_view status,
                                          base::Value safe_candidate_answer,
                                          const std::optional<base::Value>& earned_units = std::nullopt,
                                          const base::Value* safe_standard = nullptr);

/// The standard answer of a rule's row in its safe form: its `standard_answer`, else its `expected`.
base::Value safe_standard_answer(const base::Value& rule);

/// Checks each row against the row contract and sums them into a result map with `total_units`,
/// `earned_units`, `max_units`, `status`, `rows` and the three status counts.
base::Value summarize_rows(const base::Value::Items& rows);

} // namespace zedo::wps_spreadsheet_scoring
