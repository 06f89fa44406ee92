// The standard and candidate answers of score rows as a score report shows them: a built spreadsheet rule's
// assertions as sentences in the spreadsheet program's words, model values in the office program's words, and
// the bounded rows of the scoring engines read back first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
/// while the question's own rules hold it whole. A row without a `selector` or `reference_property` also gets
/// the rule's, so that its values read as that setting. Rows without such a rule keep theirs.
base::Value office_result_with_rule_answers(const base::Value& result, const base::Value& record);

/// `office_result_with_rule_answers`, with what a report shows of each row in its words: a row without an
/// ordinal numbered by its position from 1, and its logic by `office_row_logic_text`. For the score windows and
/// the tools; what a scorer returns and what is stored stay as they are.
base::Value office_report_result(const base::Value& result, const base::Value& record);

/// One row of a score report as the report shows it.
struct OfficeReportRowTexts {
    std::string ordinal;
    std::string requirement;
    std::string standard_answer;
    std::string candidate_answer;
    std::string logic;
};

/// The rows of a result as a report shows them, in order: the texts of `office_row_ordinal_text`, the row's
/// requirement, `office_row_standard_answer_text`, `office_row_candidate_answer_text` and
/// `office_row_logic_text`. Give it a result of `office_report_result` to read the rows as the windows do.
std::vector<OfficeReportRowTexts> office_report_row_texts(const base::Value& result);

/// A row's number in a report: its `ordinal`, else its position (from 0) plus 1.
std::string office_row_ordinal_text(const base::Value& row, std::size_t position);

/// Whether every assertion of a built spreadsheet rule's standard answer has words of its own: false when one
/// of them reads only "设置为…" because its selector is a setting the report has no name for.
bool office_standard_answer_has_words(const base::Value& standard_answer);

/// The text a score report shows for a row's standard answer: a list of spreadsheet assertions (what a built
/// rule carries as its standard answer) in the words of the spreadsheet program, one clause per assertion joined
/// by "；" (for example "员工信息表!F9 的值为“已整理”；员工信息表 合并 G7:G8"); any other value as its text.
std::string office_standard_answer_text(const base::Value* value);

/// The standard and the candidate answer of a score row as the report shows them, in the office program's
/// words and units: a row's own standard answer (a built spreadsheet rule's assertions as sentences), else its
/// expected value; its candidate answer (a built rule's per-assertion answers), else its actual value. A value
/// is read as the setting the row's selector names; a bare number takes the unit of the standard answer
/// ("等于：2.5厘米" → 2.54厘米); a candidate's number has no more decimals than the step states (66.7, not
/// 66.6666666666667). A standard answer with nothing to show is empty; an unset candidate value is "未设置".
std::string office_row_standard_answer_text(const base::Value& row);
std::string office_row_candidate_answer_text(const base::Value& row);

/// A score row's judging logic as a report shows it: the rules' "all" as 并且 and "any" as 或者, no logic as 单一,
/// any other text as it is.
std::string office_row_logic_text(const base::Value& row);

} // namespace zedo::wps_spreadsheet_scoring
