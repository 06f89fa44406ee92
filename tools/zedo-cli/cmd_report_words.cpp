// zedo-cli report-words FILE...: checks score reports saved as `office-score --texts` prints them (a refused
// file as one line "REFUSED: message") with the report-words check, and prints how many rows it read and how
// many of them show each kind of fault, with a few examples. Exit 1 when any row has a fault.

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "office_report_words.h"
#include "report_words.h"
#include "student_words.h"

namespace {

using zedo::student_words::ReportRow;

// No length check is needed: compare clips to the text's end, so a text shorter than head is
// unequal, and position 0 is valid even for an empty text.
bool starts_with(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// A row begins with its number (possibly empty) and a blank: "12 表格居中".
bool row_header(const std::string& line)
{
    std::size_t at = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        ++at;
    }
    // The blank must be followed by something other than a blank, so the labelled lines, which
    // start with two blanks, are not taken for headers. " 表格" passes with an empty number, while
    // "12" and "12 " do not.
    return at < line.size() && line[at] == ' ' && (at + 1 < line.size() && line[at + 1] != ' ');
}

// What one saved report holds. A non-empty refused comes with no rows, since a refusal is accepted
// before the first row alone.
struct Report {
    std::vector<ReportRow> rows;
    // Runs parallel to rows: each push to one needs a push to the other, as both are indexed by
    // the same row number.
    std::vector<bool> logic_shown;
    std::string refused;
};

// Reads line by line, with field pointing at the text that was filled last. A line that is neither
// a label nor a row header continues that text after a newline, so an answer of several lines is
// put together again.
Report read_report(std::istream& in)
{
    static const std::string STANDARD = "  标准答案：";
    static const std::string CANDIDATE = "  考生答案：";
    static const std::string LOGIC = "  判断逻辑：";
    Report report;
    std::string line;
    std::string* field = nullptr;
    while (std::getline(in, line)) {
        if (report.rows.empty() && starts_with(line, "REFUSED: ")) {
            report.refused = line.substr(9);
            return report;
        }
        if (starts_with(line, STANDARD) && !report.rows.empty()) {
            field = &(report.rows.back().standard_answer = line.substr(STANDARD.size()));
        } else if (starts_with(line, CANDIDATE) && !report.rows.empty()) {
            field = &(report.rows.back().candidate_answer = line.substr(CANDIDATE.size()));
        } else if (starts_with(line, LOGIC) && !report.rows.empty()) {
            field = &(report.rows.back().logic = line.substr(LOGIC.size()));
            report.logic_shown.back() = true;
        } else if (row_header(line) || field == nullptr) {
            // The number is what stands before the first blank, the requirement what follows it:
            // "12 表格居中" splits into "12" and "表格居中". A line without a blank becomes a number with
            // an empty requirement.
            const std::size_t blank = line.find(' ');
            report.rows.push_back({line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1), "",
                                   "", ""});
            report.logic_shown.push_back(false);
            // The pointer must be dropped here: it refers to the previous row, which the push
            // above may have moved in memory. Until a label sets it again, an unlabelled line
            // starts another row.
            field = nullptr;
        } else {
            *field += "\n" + line;
        }
    }
    return report;
}

int report_words(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::cerr << "usage: zedo-cli report-words FILE...\n";
        return 2;
    }
    std::size_t rows = 0;
    std::map<std::string, std::size_t> counts;
    std::map<std::string, std::vector<std::string>> examples;
    for (const std::string& path : args) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << path << "\n";
            return 2;
        }
        const Report report = read_report(in);
        if (!report.refused.empty()) {
            // A refused file counts as one row, so its fault stands in proportion to the total
            // printed at the end.
            ++rows;
            const auto words = zedo::student_words::english_words(report.refused);
            if (!words.empty()) {
                ++counts["english refusal"];
                if (examples["english refusal"].size() < 3) {
                    examples["english refusal"].push_back(path + ": " + report.refused);
                }
            }
            continue;
        }
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            ReportRow row = report.rows[i];
            // A report saved before the logic was printed says nothing of it.
            if (!report.logic_shown[i]) {
                row.logic = "—";
            }
            ++rows;
            // Collects the kinds found in this row, so that each is counted once per row. Two
            // faults of one kind add 1 to its count and at most one example, taken from the first
            // of them; a kind keeps three examples over all the files.
            std::set<std::string> kinds;
            for (const auto& fault : zedo::student_words::report_faults(row, zedo::cli::report_function_names())) {
                if (kinds.insert(fault.kind).second && examples[fault.kind].size() < 3) {
                    examples[fault.kind].push_back(path + " row " + row.ordinal + ": " + fault.piece);
                }
            }
            for (const std::string& kind : kinds) {
                ++counts[kind];
            }
        }
    }
    std::cout << rows << " rows\n";
    for (const auto& [kind, count] : counts) {
        std::cout << "  " << kind << ": " << count << " rows\n";
        for (const std::string& example : examples[kind]) {
            std::cout << "      " << example << "\n";
        }
    }
    return counts.empty() ? 0 : 1;
}

const zedo::cli::CommandRegistration registration(
    "report-words", "check saved score reports (office-score --texts) for words a student should not read",
    report_words);

} // namespace
