#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// The subject that the AI bank serves.
inline constexpr const char* AI_SUBJECT_NAME = "一级人工智能与大模型基础";

/// The six knowledge-point categories and how many questions each collection holds per category; 0 means the
/// category must not occur in that collection at all.
struct AiCategory {
    std::string_view name;
    int single;   ///< `EXPECTED_SINGLE_COUNTS`
    int multiple; ///< `EXPECTED_MULTIPLE_COUNTS`
    int fill;     ///< `EXPECTED_FILL_COUNTS`
};
inline constexpr std::array<AiCategory, 6> AI_CATEGORIES = {{
    {"基本概念", 60, 0, 0},
    {"算力：人工智能的计算基础", 28, 4, 4},
    {"数据：人工智能的数据基础", 36, 8, 4},
    {"算法：人工智能的算法基础", 24, 12, 4},
    {"求解：大模型的基本应用方法", 28, 12, 4},
    {"安全：人工智能的赋能与影响", 24, 4, 0},
}};

/// The three collections of the bank file, in order.
inline constexpr std::array<std::string_view, 3> AI_COLLECTIONS = {
    "single_choice_questions", "multiple_choice_questions", "comprehensive_fill_questions"};

/// The bank with the six categories as knowledge points and no questions.
Value empty_ai_question_bank();

/// The normalised bank of a raw value; records that break a rule are left out, a non-object gives the empty
/// bank. `choice_questions` is the single-choice list.
Value normalize_ai_question_bank(const Value& raw);

/// The outcome of reading the bank file: the bank (empty on failure) and why it is empty when it is.
struct AiBankLoad {
    Value bank;
    std::string failure; ///< empty when the file was read and parsed
};

/// Reads `ai_question_bank.json` and normalises it; an unreadable file or invalid JSON gives the empty bank
/// with the reason kept. Never raises.
AiBankLoad read_ai_question_bank(const std::filesystem::path& path);

/// The bank of `read_ai_question_bank` without the reason.
Value load_ai_question_bank(const std::filesystem::path& path);

/// The field names that break the record rules of `collection` (one of `AI_COLLECTIONS`), in the order of the
/// checks; empty for a valid record.
Value ai_record_errors(std::string_view collection, const Value& record);

/// The audit report of a raw bank against the exact expected composition; fill images are looked up below
/// `base_folder`. Never raises.
Value audit_ai_question_bank(const Value& raw, const std::filesystem::path& base_folder);

} // namespace zedo::subjects
