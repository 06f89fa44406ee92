#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value.h"
#include "wps_presentation_scoring/model/node.h"

namespace zedo::wps_presentation_scoring {

/// A marker that stands where the candidate's file lacks a value, holds one of the wrong kind, or offers no
/// unique choice. Kinds: "missing", "invalid", "ambiguous", "selection-missing". An issue never equals any value.
/// It is held as a tuple, a kind that neither JSON nor model projections produce, so it cannot be mistaken for
/// an expected value; `json_safe` writes it as its issue object.
base::Value candidate_issue(std::string_view kind, std::string path, std::string type_name = {});
bool is_candidate_issue(const base::Value& value);
/// The kind and path of an issue (empty for other values).
std::string issue_kind(const base::Value& value);
std::string issue_path(const base::Value& value);
/// An "invalid" issue naming the kind of the offending field.
base::Value invalid_issue(const Field& field, std::string path);

/// The short kind name of a candidate field: the model class name, or "NoneType", "bool", "int", "float",
/// "str", "list", "dict".
std::string field_type_name(const Field& field);

/// The canonical projection of a candidate field: model objects as their canonical fields, maps with sorted
/// keys (a map with a key that is not a non-empty text becomes an "invalid" issue), lists item by item.
base::Value canonical(const Field& field, const std::string& path = "candidate");
/// The same for values that evaluators assembled (issues stay, maps are sorted).
base::Value canonical_value(const base::Value& value);

/// Rule equality: issues equal nothing, booleans only booleans, numbers by value (1 == 1.0), texts exactly,
/// maps by key set and values, lists item by item in order.
bool rule_equal(const base::Value& a, const base::Value& b);

/// The value as written in output: issues as {candidate_issue, path, type}, maps with sorted keys.
base::Value json_safe(const base::Value& value);

/// The outcome of one rule.
struct RuleResult {
    std::string rule_id;
    std::string rule_type;
    std::string status;
    base::Value expected;
    base::Value actual;
    std::string diagnostic;

    bool passed() const { return status == "correct"; }
    /// The six fields as an object under the same names.
    base::Value as_dict() const;
};

/// Compares one projected candidate value with the expected value.
RuleResult compared(const std::string& rule_id, const std::string& rule_type, const base::Value& actual,
                    const base::Value& expected);
/// Compares several candidate values with one expected value; every one must match.
RuleResult collection_compared(const std::string& rule_id, const std::string& rule_type,
                               const std::vector<base::Value>& actuals, const base::Value& expected);
/// The target could not be selected: incomplete, with no actual value.
RuleResult incomplete(const std::string& rule_id, const std::string& rule_type, const base::Value& expected,
                      std::string reason);

/// A rule or question record unfit for evaluation. Its text is "<rule id>: <message>"; question faults use the
/// rule id "<question>".
class RuleConfigurationError : public base::ValueError {
public:
    RuleConfigurationError(std::string rule_id, std::string message);
    const std::string& rule_id() const { return m_rule_id; }
    const std::string& message() const { return m_message; }

private:
    std::string m_rule_id;
    std::string m_message;
};

/// The keys of a score row, in order.
inline constexpr std::array<std::string_view, 9> ROW_FIELDS = {
    "rule_id", "step_id", "knowledge_point", "requirement", "expected", "actual", "status", "earned_units",
    "max_units"};

/// The summed rows of one score request. Units are tenths of a point and may hold halves (12.5).
struct PresentationScoreResult {
    double earned_units = 0;
    double max_units = 0;
    std::int64_t correct_count = 0;
    std::int64_t wrong_count = 0;
    std::int64_t incomplete_count = 0;
    /// Each row reduced to exactly ROW_FIELDS, in rule order.
    std::vector<base::Value> rows;

    base::Value to_value() const;
};

/// Sums and counts the rows; each row must carry every key of ROW_FIELDS (KeyError otherwise).
PresentationScoreResult aggregate_rows(const std::vector<base::Value>& rows);

} // namespace zedo::wps_presentation_scoring
