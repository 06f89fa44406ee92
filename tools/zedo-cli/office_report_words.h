// The content-check lint "every office score report is in a student's words": the rows of the scores that the
// content check makes (each question's full answer and materials) as the score windows show them, checked by
// the report-words check of tools/student_words.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::cli {

/// Collects the faults of the report rows of the results it is given.
class OfficeReportWords {
public:
    /// Checks every row of `result`, a score of `record`'s question, as its report shows it; `label` names
    /// the score in the fault lines ("word WPSWORD-Q020 full"). A built spreadsheet rule whose standard answer
    /// names a setting without words of its own is a fault of the content.
    void check(const std::string& label, const base::Value& result, const base::Value& record);

    std::size_t rows() const { return m_rows; }
    /// One line per fault: "word WPSWORD-Q020 full row 12: english word “center”".
    const std::vector<std::string>& faults() const { return m_faults; }

private:
    std::size_t m_rows = 0;
    std::vector<std::string> m_faults;
};

/// Prints how many report rows were checked, or raises ValueError listing every fault, one a line.
void refuse_report_faults(const OfficeReportWords& words);

/// The words a report may name besides the student-words lists: the spreadsheet functions, which requirements
/// name without their parentheses ("用 VLOOKUP 函数").
const std::vector<std::string>& report_function_names();

} // namespace zedo::cli
