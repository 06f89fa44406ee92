#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// What the Python paper's draws, snapshot and validation share: the four sections and the record rules.
namespace zedo::mock_exam::detail {

using base::Value;

struct PythonSection {
    const char* code;
    const char* title;
    const char* bank_key;
    std::int64_t default_count;
};

/// The four sections, always in this order.
inline constexpr std::array<PythonSection, 4> PYTHON_SECTIONS = {{
    {"choice", "选择题", "choice_questions", 40},
    {"basic_operation", "基本操作题", "basic_operation_questions", 3},
    {"simple_application", "简单应用题", "simple_application_questions", 2},
    {"comprehensive_application", "综合应用题", "comprehensive_application_questions", 1},
}};

/// The standard paper's choice questions by knowledge point, in paper order.
struct ChoiceQuota {
    const char* knowledge_point;
    std::int64_t count;
};
inline constexpr std::array<ChoiceQuota, 10> CHOICE_QUOTAS = {{
    {"计算机系统", 2}, {"数据结构与算法", 3}, {"程序设计与软件工程", 2}, {"数据库设计基础", 3}, {"基础", 5},
    {"控制", 5}, {"函数", 6}, {"组合", 6}, {"文件", 5}, {"生态", 3},
}};

/// The number of questions of the standard paper.
inline constexpr std::int64_t STANDARD_QUESTIONS = 46;

/// The catalogue's `python_question_bank`, or an empty map.
const Value& python_bank(const Value& catalog);
/// A list of the bank (an empty list when absent or not a list).
const Value::Items& bank_list(const Value& bank, std::string_view key);

/// A record's question id: its `internal_id` as text, else its position as text.
std::string record_id(const Value& record, std::size_t position);

/// Whether a choice record has content and 2 to 7 options lettered A to G.
bool usable_choice(const Value& record);

/// A record's member as text (empty for absent or null).
std::string text_member(const Value& record, const char* key);

/// The fixed points of the standard paper's position (0-based).
std::int64_t standard_points(std::int64_t position);

/// Whether `points` is one of the section's native values.
bool native_points(std::string_view section_code, double points);

/// The largest-remainder quotas of `count` over groups of `sizes`: floors of count * size / total first, then
/// one more for the largest remainders (ties to the lower index). Throws PaperDrawError "%s题库数量不足：..."
/// when the groups hold fewer than `count`.
std::vector<std::int64_t> largest_remainder_quotas(const std::vector<std::int64_t>& sizes, std::int64_t count,
                                                   const std::string& label);

/// A number's value (0 for anything that is not a number; a truth value is not).
double number_of(const Value* value);

} // namespace zedo::mock_exam::detail

namespace zedo::mock_exam::detail {

/// Throws PythonPaperError "第%s题选择题内容不完整" (with `id`) unless the choice payload has content, 2 to 7
/// options lettered A to G and a non-empty answer list naming only its options.
void check_choice_content(const Value& payload, const std::string& id);

/// Throws PythonPaperError unless the scoring configuration has points whose finite, non-negative scores add
/// up to `points` within 0.000001 (messages name `id`).
void check_scoring_config(const Value* config, double points, const std::string& id);

/// The tag category of a section's questions: "choice_question" for choice, else the section code.
std::string tag_category(std::string_view section_code);

} // namespace zedo::mock_exam::detail
