// The standard and candidate answers of score rows as a score report shows them: a built spreadsheet rule's
// assertions as sentences in the spreadsheet program's words, model values in the office program's words, and
// the bounded rows of the scoring engines read back first.
#pragma once

#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// What a score report shows for a part of an answer the scoring engine left out of its bounded row.
inline constexpr const char* OFFICE_ANSWER_LEFT_OUT = "（内容较多，未列出）";

/// A row's answers as the scoring engine made them, read back from their bounded form
/// (`base::safe_json_value`): a map's summary (`type` "object" with its `items`) is the map again, a long
/// list's its first items, a long text's its first characters and "…", any other summary (a part beyond the
/// engine's work limit) `OFFICE_ANSWER_LEFT_OUT`. Values that are not summaries stay as they are.
base::Value office_answer_unbounded(const base::Value& value);

/// `result` with each row's standard answer taken whole from the record's rule of the row's `rule_id`: the
/// scoring engine bounds the answers it puts in its rows, which can leave a long standard answer summarised,
/// while the question's own rules hold it whole. Rows without such a rule keep theirs.
base::Value office_result_with_rule_answers(const base::Value& result, const base::Value& record);

/// The text a score report shows for a row's standard answer: a list of spreadsheet assertions (what a built
/// rule carries as its standard answer) in the words of the spreadsheet program, one clause per assertion joined
/// by "；" (for example "员工信息表!F9 的值为“已整理”；员工信息表 合并 G7:G8"); any other value as its text.
std::string office_standard_answer_text(const base::Value* value);

/// The standard and the candidate answer of a score row as the report shows them, in the office program's
/// words and units: a row's own standard answer (a built spreadsheet rule's assertions as sentences), else its
/// expected value; its candidate answer (a built rule's per-assertion answers), else its actual value. A value
/// is read as the setting the row's selector names; a bare number takes the unit of the standard answer
/// ("等于：2.5厘米" → 2.54厘米). Nothing to show is empty.
std::string office_row_standard_answer_text(const base::Value& row);
std::string office_row_candidate_answer_text(const base::Value& row);

/// A score row's judging logic as a report shows it: the rules' "all" as 并且 and "any" as 或者, no logic as 单一,
/// any other text as it is.
std::string office_row_logic_text(const base::Value& row);

} // namespace zedo::wps_spreadsheet_scoring
