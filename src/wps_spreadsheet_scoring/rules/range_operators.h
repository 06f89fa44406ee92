#pragma once

// The operators that compare whole blocks of a sheet (ranges, columns, copies) and the two operators bound to
// source 37081.

#include <string_view>

#include "base/value.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

struct EvaluationContext;
class RuleModel;

/// True for the operators of this module.
bool is_range_operator(std::string_view name);

/// Checks the expected value of a range or source-bound rule; raises RuleConfigurationError.
void validate_range_operator(std::string_view name, const base::Value& rule);

/// Makes the cell-range plan of a validated `cell_range_equals` rule and keeps it in the context.
void prepare_range_rule(std::string_view name, const base::Value& rule, EvaluationContext& context);

/// Whether the selection matches the validated rule; work is counted in the context.
bool match_range_operator(std::string_view name, const base::Value& rule, const Selection& selection,
                          EvaluationContext& context);

} // namespace zedo::wps_spreadsheet_scoring
