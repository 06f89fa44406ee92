#pragma once

#include <string>
#include <vector>

#include "base/value.h"
#include "subjects/python_scoring_core.h"

// What the Python score report shows of the scoring rows: each row's visible status, the counts of the overview
// and the heading's subtitle.
namespace zedo::pages {

/// The visible status of a scoring row.
enum class ReportRowStatus { passed, partial, improve, ignored };

/// passed: a score above 0 fully earned, or a score of 0 with the result "正确"; ignored: score and earned both
/// exactly 0 with the result "错误" or "失败"; partial: 0 < earned < score; improve otherwise.
ReportRowStatus report_row_status(const subjects::PythonScoringRow& row);

/// The label of a status: "已通过", "部分得分", "待改进", "已忽略".
std::string report_status_label(ReportRowStatus status);

/// "共 n 项评分点 · 已通过 p 项 · 待改进 m 项" (with " · 忽略 k 项" when some are ignored); "暂无评分点" without rows.
std::string report_counts_text(const std::vector<subjects::PythonScoringRow>& rows);

/// The non-empty parts of subject name, type title and "第 n 题" joined by " · ", else
/// "Python 练习 · 逐项查看评分结果".
std::string report_subtitle(const std::string& subject_name, const std::string& type_title,
                            const std::string& question_number);

/// A score as the report prints it: whole numbers without decimals, others with up to two.
std::string report_number(double value);

} // namespace zedo::pages
