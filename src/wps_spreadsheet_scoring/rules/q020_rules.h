#pragma once

// The reviewed rule set of spreadsheet question 20: its 23 native scoring groups kept as 23 rules, rebuilt from
// the bank's native groups and accepted only when the stored reviewed rules equal the rebuild exactly.

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// The reference-answer defect note attached to group 12.
const base::Value& q020_header_format_defect();

/// The 23 rules rebuilt from the native groups. ValueError (or RuleConfigurationError) on drift.
base::Value q020_reviewed_rules(const base::Value& native_groups);

/// A deep copy of the question's stored reviewed rules once its prompt layout, its stored rules against the
/// rebuild and its step weights are checked. ValueError on drift.
base::Value q020_rules_for_question(const base::Value& question);

} // namespace zedo::wps_spreadsheet_scoring
