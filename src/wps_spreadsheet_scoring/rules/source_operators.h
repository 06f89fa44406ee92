#pragma once

// Range operators that look at formatting, tiered-rate formulas and sheet copies, and the two operators bound
// to source 37081 (its conditional format and its page-number footers).

#include <string_view>

#include "base/value.h"
#include "wps_spreadsheet_scoring/rules/selector.h"

namespace zedo::wps_spreadsheet_scoring {

/// Checks the expected value of cell_range_table_style, formula_range_references, worksheet_copy_preserves,
/// source37081_cf_property or source37081_footer; raises RuleConfigurationError.
void validate_source_operator(std::string_view name, const base::Value& rule);

/// Whether the selection matches one of those validated rules.
bool match_source_operator(std::string_view name, const base::Value& rule, const Selection& selection);

} // namespace zedo::wps_spreadsheet_scoring
