#pragma once

// The two operators bound to source 37081: a property of its conditional format, read from the most complete
// conditional-format rule of the sheet, and its page-number footers.

#include <array>
#include <string_view>
#include <utility>

#include "base/value.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

struct EvaluationContext;
class RuleModel;

/// The six (property path below the conditional format, expected value) pairs that source37081_cf_property admits.
const std::array<std::pair<std::string_view, std::string_view>, 6>& source37081_cf_properties();

/// Checks a source37081_cf_property or source37081_footer rule; raises RuleConfigurationError.
void validate_source37081(std::string_view name, const base::Value& rule);

/// Whether the candidate matches the validated rule.
bool match_source37081(std::string_view name, const base::Value& rule, const base::Value& candidate);

/// The selection of source37081_cf_property: the named property of the sheet's conditional-format rule that
/// matches most of the fixed properties (the earliest on a tie), null when there is no rule at all.
Selection select_source37081_cf_property(const RuleModel& model, const base::Value& rule, EvaluationContext& context);

} // namespace zedo::wps_spreadsheet_scoring
