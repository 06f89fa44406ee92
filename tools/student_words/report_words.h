// The words of a score report: whether a row of an office score report reads as a student's words. Used by
// zedo-cli's content check over the demo's full answers and by the corpus test over real producers' answers.
#pragma once

#include <string>
#include <vector>

namespace zedo::student_words {

/// One row of a score report as the report shows it.
struct ReportRow {
    std::string ordinal;
    std::string requirement;
    std::string standard_answer;
    std::string candidate_answer;
    std::string logic;
};

/// What is wrong with a row, and the piece of text that shows it.
struct ReportFault {
    std::string kind;
    std::string piece;
};

/// The kinds of fault, in the order `report_faults` lists them.
inline constexpr const char* FAULT_ENGLISH = "english word";
inline constexpr const char* FAULT_INTERNAL = "internal path or key";
inline constexpr const char* FAULT_UNROUNDED = "unrounded number";
inline constexpr const char* FAULT_NO_UNIT = "number without unit";
inline constexpr const char* FAULT_DOUBLED = "doubled word";
inline constexpr const char* FAULT_REPEATED = "repeated clause";
inline constexpr const char* FAULT_UNSET = "unset value not named";
inline constexpr const char* FAULT_LOGIC = "logic not named";
inline constexpr const char* FAULT_ORDINAL = "no ordinal";

/// Words that a score report names as they are, besides default_allowed(): the fonts that office programs
/// write into documents by their English names, and PowerPoint's SmartArt, which the Chinese program calls so.
const std::vector<std::string>& report_allowed();

/// The faults of one row, each at most once per kind and piece:
///   - an English word of any text (`english_words` with `allowed` and report_allowed(); formulas, file names,
///     references and colour codes are no words);
///   - an internal path or key: a snake_case name, an index ("[0]", "[\""), a dotted lower-case path that is
///     no file name, or raw header and footer codes ("&R&P") outside a formula;
///   - a candidate's number with more decimals than the standard answer's clause states, and than two (the
///     report's rounding), clause by clause when both answers have as many clauses ("；");
///   - a candidate's number without the unit that the standard answer's clause gives its number in (厘米, 磅,
///     字符, %);
///   - a word of two or more Chinese characters written twice in a row ("设置设置");
///   - a clause ("；") that the standard answer says twice, or the candidate answer where its clauses answer the
///     standard's one for one ("柱形图；柱形图"), so that two checks read as one; an unset value (未设置…) and an
///     answer left out for its size may repeat;
///   - an empty candidate answer (an unset value reads "未设置"), an empty logic, an empty ordinal.
std::vector<ReportFault> report_faults(const ReportRow& row, const std::vector<std::string>& allowed = {});

} // namespace zedo::student_words
