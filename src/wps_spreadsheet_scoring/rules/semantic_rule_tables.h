#pragma once

// The fixed tables of the semantic rule builder for spreadsheet questions 1 to 19.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring::semantic_tables {

/// One source step: its id and the two texts shown in result rows.
struct StepEntry {
    std::string step_id;
    std::string knowledge_point;
    std::string requirement;
};

/// The whole-answer reconciliation check of question 13.
struct Reconciliation {
    std::string selector;
    std::string op;
    base::Value expected;
    std::string knowledge_point;
    std::string requirement;
    base::Value tolerance; ///< the `approx` tolerance; null for other operators
};

/// Question number → the unit step every step score of the question is a multiple of.
const std::map<int, int>& reference_quanta();
/// The 99 source steps of questions 1 to 19, in question and step order.
const std::vector<StepEntry>& source_rule_steps();
/// Step → sheet names that must exist (each a `contains` on `sheet_names`).
const std::map<std::string, std::vector<std::string>>& sheet_name_requirements();
/// Steps whose rule rows carry a base override that replaces the row's own assertion.
const std::set<std::string>& base_override_steps();
/// The override steps whose override is empty.
const std::set<std::string>& empty_override_steps();
/// Steps that have no extra assertions.
const std::set<std::string>& steps_without_extras();
/// Step → the sheet names under which the step may be done, in branch order.
const std::map<std::string, std::vector<std::string>>& stage_sheet_names();
/// Steps whose legend-position checks are removed.
const std::set<std::string>& unprompted_legend_steps();
/// Steps whose range checks on the thousands separator are removed.
const std::set<std::string>& unprompted_thousands_steps();
/// Step → the note on a known defect of the reference answer.
const std::map<std::string, base::Value>& reference_answer_defects();
/// A reference-answer defect note.
base::Value reference_answer_defect(const std::string& prompt_requirement, const std::string& captured_behavior);
/// The whole-answer reconciliation row of question 13.
const Reconciliation& q013_whole_reconciliation();

} // namespace zedo::wps_spreadsheet_scoring::semantic_tables
