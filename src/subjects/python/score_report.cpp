/*
 * Derives the status, colour, counts and texts of a score report from its result rows, without
 * keeping any state. The verdicts rest on point_passed and point_ignored, which cannot both hold
 * for one row; needing review is whatever remains. Status, colour, counts and summary are built on
 * these, so a change to either test shifts them all together.
 */
#include "subjects/python/score_report.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::subjects {

namespace {

std::string result_text(const Value& row) {
    const Value* result = row.get("result");
    return result != nullptr && result->is_text() ? result->as_text() : std::string();
}

// Stricter than report_number, which also reads a missing or unreadable value as 0. A row without
// a score must not pass for one that is deliberately worth 0, so here only a real number counts.
bool finite_zero_number(const Value* value) {
    if (value == nullptr || !value->is_number()) {
        return false;
    }
    const std::optional<double> number = number_of(*value);
    return number && std::isfinite(*number) && *number == 0.0;
}

// Missing and null values give empty text, as does a value that scalar_text cannot render, so
// callers need to test only for emptiness.
std::string plain_text(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return {};
    }
    if (value->is_text()) {
        return value->as_text();
    }
    return scalar_text(*value).value_or(std::string());
}

} // namespace

double report_number(const Value* value) {
    if (value == nullptr) {
        return 0.0;
    }
    const std::optional<double> number = number_of(*value);
    // NaN and infinity become 0 here, so the comparisons and the division built on this result
    // only meet finite inputs.
    return number && std::isfinite(*number) ? *number : 0.0;
}

std::string format_score(const Value* value) {
    const double number = report_number(value);
    // The comparison also catches negative zero, which would otherwise be formatted with a minus
    // sign.
    return number == 0.0 ? "0" : base::format_g(number, 12);
}

bool point_passed(const Value& row) {
    const double score = report_number(row.get("score"));
    if (score > 0) {
        return report_number(row.get("earned")) >= score;
    }
    // A score that is missing or unreadable reads as 0 and is judged by the result text. A
    // negative score never passes, whatever the result says.
    return score == 0 && result_text(row) == "正确";
}

bool point_ignored(const Value& row) {
    const std::string result = result_text(row);
    return finite_zero_number(row.get("score")) && finite_zero_number(row.get("earned")) &&
           (result == "错误" || result == "失败");
}

bool point_needs_review(const Value& row) {
    return !point_passed(row) && !point_ignored(row);
}

std::string point_status(const Value& row) {
    if (point_passed(row)) {
        return "已通过";
    }
    if (point_ignored(row)) {
        return "忽略";
    }
    // Full marks have already returned above. A row with score 0, earned 1 and result "错误" is
    // neither passed nor ignored, and since 1 is not below 0 it ends as "待改进".
    const double earned = report_number(row.get("earned"));
    return earned > 0 && earned < report_number(row.get("score")) ? "部分得分" : "待改进";
}

std::string point_status_colour(const Value& row) {
    // The colour is chosen by comparing the status text, so the literals here must stay identical
    // to those in point_status.
    const std::string status = point_status(row);
    if (status == "忽略") {
        return "text_auxiliary";
    }
    if (status == "已通过") {
        return "correct_text";
    }
    return status == "部分得分" ? "warning_text" : "wrong_text";
}

std::pair<std::size_t, std::size_t> report_counts(const Value& rows) {
    // An ignored row adds to neither number, so the two can sum to less than the number of rows.
    std::pair<std::size_t, std::size_t> counts{0, 0};
    for (const auto& row : rows.items()) {
        counts.first += point_passed(row) ? 1 : 0;
        counts.second += point_needs_review(row) ? 1 : 0;
    }
    return counts;
}

std::string format_point_requirements(const Value& row) {
    std::string text = plain_text(row.get("description"));
    const Value* branches = row.get("branch_details");
    if (branches == nullptr || !branches->is_sequence()) {
        return text;
    }
    std::size_t position = 0;
    for (const auto& branch : branches->items()) {
        // Counted before the skip below, so a branch without a description still uses up its
        // number: if the second of three is blank, the last is labelled 3.
        ++position;
        const std::string description = branch.is_map() ? plain_text(branch.get("description")) : std::string();
        if (description.empty()) {
            continue;
        }
        // The branch is certainly a map here, because other values were given an empty description
        // and skipped. Its own index takes precedence over the position.
        const Value* index = branch.get("index");
        const std::string number = index != nullptr ? plain_text(index) : std::to_string(position);
        // With index 2, score 2.5 and description "x" this adds the line "分支2（2.5分）：x".
        text += "\n分支" + number + "（" + format_score(branch.get("score")) + "分）：" + description;
    }
    return text;
}

std::string short_text(const std::string& text, std::size_t limit) {
    std::string collapsed;
    for (const auto& word : base::split_whitespace(text)) {
        collapsed += (collapsed.empty() ? "" : " ") + word;
    }
    // Length is measured in code points, so a Chinese character counts as one and the cut cannot
    // fall inside a UTF-8 sequence.
    const std::u32string points = base::utf8_to_u32(collapsed);
    if (points.size() <= limit) {
        return collapsed;
    }
    // The ellipsis takes one place of the limit: "abcd" with limit 3 becomes "ab…". The test for 0
    // keeps the unsigned subtraction from wrapping round to a huge length.
    return base::u32_to_utf8(std::u32string_view(points).substr(0, limit == 0 ? 0 : limit - 1)) + "…";
}

std::string report_subtitle(const Value& context) {
    std::vector<std::string> parts;
    for (const char* key : {"subject_name", "type_title"}) {
        // Stripping comes before the emptiness test, so a field of blanks adds neither text nor a
        // separator.
        if (std::string part = base::strip(plain_text(context.get(key))); !part.empty()) {
            parts.push_back(std::move(part));
        }
    }
    if (std::string number = base::strip(plain_text(context.get("question_number"))); !number.empty()) {
        parts.push_back("第 " + number + " 题");
    }
    if (parts.empty()) {
        return "Python 练习 · 逐项查看评分结果";
    }
    std::string joined;
    for (const auto& part : parts) {
        joined += (joined.empty() ? "" : " · ") + part;
    }
    return joined;
}

std::string report_summary(const Value& rows) {
    if (rows.items().empty()) {
        return "暂无评分点";
    }
    const auto [passed, review] = report_counts(rows);
    // Counted separately because report_counts leaves ignored rows out. With 5 rows, 3 passed and
    // 1 needing review, this is 1, and the three numbers add up to the total.
    const auto ignored = static_cast<std::size_t>(std::count_if(rows.items().begin(), rows.items().end(), point_ignored));
    std::string summary = "共 " + std::to_string(rows.items().size()) + " 项评分点 · 已通过 " + std::to_string(passed) +
                          " 项 · 待改进 " + std::to_string(review) + " 项";
    if (ignored > 0) {
        summary += " · 忽略 " + std::to_string(ignored) + " 项";
    }
    return summary;
}

double report_progress(const Value* earned, const Value* total) {
    const double maximum = report_number(total);
    // Keeps the division below away from a zero or negative total.
    if (!(maximum > 0)) {
        return 0.0;
    }
    // Earned 12 of 10 shows as 1.0, and a negative earned value as 0.0.
    return std::clamp(report_number(earned) / maximum, 0.0, 1.0);
}

} // namespace zedo::subjects
