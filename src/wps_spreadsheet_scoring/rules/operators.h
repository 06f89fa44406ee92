#pragma once

// The atomic operators of the rule language: the check of each one's expected value and its match.

#include <string_view>

#include "base/value.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

/// True for the names of the atomic operators.
bool is_atomic_operator(std::string_view name);
/// True for the atomic operators that take a tolerance.
bool takes_tolerance(std::string_view name);

/// Checks the expected value (and tolerance) of an atomic rule; raises RuleConfigurationError.
void validate_operator_expected(std::string_view name, const base::Value& rule);

struct EvaluationContext;

/// Whether the selection matches the validated rule's expected value; work is counted in the context.
bool match_operator(std::string_view name, const base::Value& rule, const Selection& selection,
                    EvaluationContext& context);

} // namespace zedo::wps_spreadsheet_scoring
