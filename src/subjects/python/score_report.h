#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "base/value.h"

// The row helpers of the Python score report: which points count as passed, ignored or needing review, and the
// texts the report and the mock exam's Python result window show for them. Rows are PythonScoringRow maps.
namespace zedo::subjects {

using base::Value;

/// Card title and file name limits of `short_text`.
inline constexpr std::size_t REPORT_TITLE_LIMIT = 34;
inline constexpr std::size_t REPORT_FILE_LIMIT = 32;

/// A value read as a number: the number it converts to (a number, a truth value or a numeric text) when that is
/// finite, else 0.
double report_number(const Value* value);

/// "0" when the value reads as 0, else the number with 12 significant digits and no trailing zeros (2.5 → "2.5",
/// 5.0 → "5", 0.1 + 0.2 → "0.3").
std::string format_score(const Value* value);

/// Score above 0 and earned at least the score, or score 0 and the result "正确".
bool point_passed(const Value& row);
/// Score and earned both finite numbers equal to 0 (truth values and texts do not count), and the result
/// "错误" or "失败": a point that carries no score at all.
bool point_ignored(const Value& row);
/// Neither passed nor ignored.
bool point_needs_review(const Value& row);
/// "已通过", "忽略", "部分得分" (0 < earned < score) or "待改进".
std::string point_status(const Value& row);
/// The design-token name of a point's status colour.
std::string point_status_colour(const Value& row);
/// (number passed, number needing review) of a row list.
std::pair<std::size_t, std::size_t> report_counts(const Value& rows);

/// The description followed, one per line, by "分支{}（{}分）：{}" for every branch with a description.
std::string format_point_requirements(const Value& row);

/// White-space runs collapsed to one space, ends trimmed, and a text above `limit` code points cut to
/// `limit` − 1 of them followed by "…".
std::string short_text(const std::string& text, std::size_t limit);

/// The subtitle under the report's title from the context's `subject_name`, `type_title` and
/// `question_number`, joined by " · "; "Python 练习 · 逐项查看评分结果" without any of them.
std::string report_subtitle(const Value& context);
/// The overview's summary line: "暂无评分点", or the counts of points, passed, needing review and ignored.
std::string report_summary(const Value& rows);
/// earned ÷ total clamped to 0..1; 0 when the total is not above 0.
double report_progress(const Value* earned, const Value* total);

} // namespace zedo::subjects
