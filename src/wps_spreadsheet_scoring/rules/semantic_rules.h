#pragma once

// The semantic rule builder of the spreadsheet bank: every source step of questions 1 to 19 becomes one
// all-or-nothing executable rule over the workbook model, built from the fixed tables of this module (step
// texts, quanta, sheet-name requirements, stage sheet names, pruned checks, defect notes) and from the question's
// own rule rows (`semantic_rule_rows`: the headline assertion, base override and extra assertions of each step,
// which are question content). Question 20 hands over to its reviewed rule set.
//
// Rule rows, one map per source step in step order:
//   {"step_id", "selector", "operator" ("equals" or "formula_equals"), "expected",
//    "base_override": [nodes] (exactly for the steps with an override), "extra_assertions": [nodes] (optional)}
// A node is a literal atomic assertion {"selector", "operator", "expected"}, a composite {"all": [nodes]} or
// {"any": [nodes]}, or a builder call:
//   {"sheet": name, "suffix": ".path", "operator", "expected"}            one check on a sheet
//   {"stage_sheets": [names], "suffix", "operator", "expected"}          the same check on any of the sheets
//   {"cells": name, "range": "A1:B2", "fields": [fields]}                 range rules, one per field domain
//   {"stage_cells": [names], "range", "fields"}                           the same on any of the sheets
//   {"columns": name, "range": "A:M", "fields": [fields]}                 column range rules, one per domain
//   {"cells_selector": selector, "range", "fields"}                       one range rule, fields kept together
// A field is literal ({"path", "operator", "value"} or per-cell "values") or generated:
//   {"formula": operator, "template": t, "rows": [first, last]}          one value per row ("{row}" replaced)
//   {"formula": operator, "templates": [t...], "rows": [first, last]}    row-major, one value per template
//   {"borders": [rows, columns, outside, inside]}                         the four border sides of a block
//   {"title_row_box": [rows, columns]}                                    a thick box round the first row
// Templates are texts, lists or maps; "{row}" is replaced in every text inside them.

#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// A deep copy of the question list in which every question's `scoring_rules` are executable rules and its
/// former rules are kept as `captured_scoring_rules`. Refuses anything but a list of 19 or 20 questions; the
/// first failing question aborts the whole call (ValueError or RuleConfigurationError).
base::Value apply_semantic_rules(const base::Value& questions);

/// The rules of one question (`scoring_rules` already built) by step id; several rules of one step are
/// gathered under an `all` container whose units are their sum.
base::Value rules_by_source_step(const base::Value& question);

/// The executable rules of one question (its number taken from `id`).
base::Value semantic_rules_for_question(const base::Value& question);

/// The semantic fields of a number-format code, in order (`kind`, `decimal_places`, ... as a map).
base::Value number_format_semantic_fields(const base::Value& code);

/// The fixed texts of a source step of questions 1 to 19: knowledge point and requirement; null when the
/// step is not in the tables.
const std::pair<std::string, std::string>* semantic_step_texts(const std::string& step_id);

} // namespace zedo::wps_spreadsheet_scoring
