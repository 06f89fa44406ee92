/*
 * Turns scoring rows into the texts of a report: a status for each row, the counts line, the
 * subtitle and formatted numbers. The status function is the single source of the classification,
 * and the counts line builds on it, so a change there alters both. Nothing is stored between
 * calls.
 */
#include "pages/python_page_report.h"

#include <cmath>
#include <cstdio>

#include "subjects/record_text.h"

namespace zedo::pages {

namespace {

double number(const base::Value& value)
{
    return subjects::number_of(value).value_or(0.0);
}

// Unlike number(), this tells a real zero from a value that cannot be read, which number() also
// turns into 0.
bool exactly_zero(const base::Value& value)
{
    const auto converted = subjects::number_of(value);
    return converted && *converted == 0.0;
}

} // namespace

ReportRowStatus report_row_status(const subjects::PythonScoringRow& row)
{
    const double score = number(row.score);
    const double earned = number(row.earned);
    // The order of the tests matters. A row worth 5 passes with 5, is partial with 3 and needs
    // improvement with 0. A row worth 0 passes on its result text alone.
    if ((score > 0 && earned >= score) || (score == 0 && row.result == "正确"))
        return ReportRowStatus::passed;
    // Only a readable 0 of 0 with a failed result is ignored; if either number is unreadable, the
    // row falls through to needing improvement.
    if (exactly_zero(row.score) && exactly_zero(row.earned) && (row.result == "错误" || row.result == "失败")) {
        return ReportRowStatus::ignored;
    }
    if (earned > 0 && earned < score)
        return ReportRowStatus::partial;
    return ReportRowStatus::improve;
}

std::string report_status_label(ReportRowStatus status)
{
    switch (status) {
    case ReportRowStatus::passed:
        return "已通过";
    case ReportRowStatus::partial:
        return "部分得分";
    case ReportRowStatus::ignored:
        return "已忽略";
    case ReportRowStatus::improve:
        break;
    }
    return "待改进";
}

std::string report_counts_text(const std::vector<subjects::PythonScoringRow>& rows)
{
    if (rows.empty())
        return "暂无评分点";
    int passed = 0;
    int ignored = 0;
    for (const subjects::PythonScoringRow& row : rows) {
        const ReportRowStatus status = report_row_status(row);
        passed += status == ReportRowStatus::passed;
        ignored += status == ReportRowStatus::ignored;
    }
    // Partial rows count as open. Two passed, one partial, one ignored and one failed row give 5
    // in total, 2 passed, 2 open and 1 ignored.
    const int open = static_cast<int>(rows.size()) - passed - ignored;
    std::string text = "共 " + std::to_string(rows.size()) + " 项评分点 · 已通过 " + std::to_string(passed) +
                       " 项 · 待改进 " + std::to_string(open) + " 项";
    if (ignored > 0)
        text += " · 忽略 " + std::to_string(ignored) + " 项";
    return text;
}

std::string report_subtitle(const std::string& subject_name, const std::string& type_title,
                            const std::string& question_number)
{
    std::string text;
    // Empty parts are dropped before joining, so no separator is left dangling.
    for (const std::string& part :
         {subject_name, type_title, question_number.empty() ? std::string() : "第 " + question_number + " 题"}) {
        if (part.empty())
            continue;
        text += (text.empty() ? "" : " · ") + part;
    }
    return text.empty() ? "Python 练习 · 逐项查看评分结果" : text;
}

std::string report_number(double value)
{
    // A whole value prints without decimals, 7.0 as 7, while 2.5 is written as 2.50 and then
    // trimmed to 2.5.
    if (std::nearbyint(value) == value)
        return std::to_string(static_cast<long long>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string result = text;
    while (result.back() == '0')
        result.pop_back();
    return result;
}

} // namespace zedo::pages
