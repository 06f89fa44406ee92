/*
 * Turns each score into the report rows a student would see and gathers a line for every wording
 * fault in them. check() adds to the row count and fault list that refuse_report_faults() reads,
 * so every score must be checked before that call. Nothing is raised while collecting, so one run
 * names all faults together.
 */
#include "office_report_words.h"

#include <iostream>

#include "base/errors.h"
#include "base/record_text.h"
#include "pages/office/operation_rules.h"
#include "report_words.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"

namespace zedo::cli {

using base::Value;

const std::vector<std::string>& report_function_names()
{
    // Copied from the snapshot once, on the first call, so the returned reference stays valid for
    // later callers.
    static const std::vector<std::string> names(wps_spreadsheet_scoring::FORMULA_FUNCTION_SNAPSHOT.begin(),
                                                wps_spreadsheet_scoring::FORMULA_FUNCTION_SNAPSHOT.end());
    return names;
}

void OfficeReportWords::check(const std::string& label, const Value& result, const Value& record)
{
    const Value report = pages::office_report_result(result, record);
    const std::vector<wps_spreadsheet_scoring::OfficeReportRowTexts> texts = pages::office_report_row_texts(report);
    const Value* rows = report.get("rows");
    // texts[i] and the i-th item of `rows` must be the same row, as the loop pairs them by
    // position.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& row = texts[i];
        const std::string where = label + " row " + row.ordinal + ": ";
        for (const auto& fault : student_words::report_faults(
                 {row.ordinal, row.requirement, row.standard_answer, row.candidate_answer, row.logic},
                 report_function_names())) {
            m_faults.push_back(where + fault.kind + (fault.piece.empty() ? "" : " “" + fault.piece + "”"));
        }
        // Looks at the stored value, not the displayed text; a row without one skips this test.
        const Value* standard = rows->items()[i].get("standard_answer");
        if (standard != nullptr &&
            !wps_spreadsheet_scoring::office_standard_answer_has_words(pages::office_answer_unbounded(*standard))) {
            m_faults.push_back(where + "a setting of its standard answer has no words: " + row.standard_answer);
        }
        // Counts rows, not faults: a row with three faults adds three lines but one here.
        ++m_rows;
    }
}

void refuse_report_faults(const OfficeReportWords& words)
{
    if (words.faults().empty()) {
        std::cout << "office reports: " << words.rows() << " rows of the full answers in a student's words\n";
        return;
    }
    // Each fault brings its own leading line break, so the list starts below the message.
    std::string lines;
    for (const std::string& fault : words.faults()) {
        lines += "\n  " + fault;
    }
    throw base::ValueError("office score reports are not in a student's words:" + lines);
}

} // namespace zedo::cli
