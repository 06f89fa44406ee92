#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// The four categories of the WPS choice bank, in order.
inline constexpr std::array<std::string_view, 4> WPS_CATEGORIES = {"计算机基础", "计算机硬件", "计算机软件",
                                                                   "计算机网络及应用"};
/// How many records a complete bank holds per category (400 in all).
inline constexpr std::array<int, 4> EXPECTED_CATEGORY_COUNTS = {120, 120, 80, 80};
inline constexpr int WPS_EXPECTED_TOTAL = 400;

/// The bank with no questions: schema 1, subject "14", the four categories and the one chapter "选择题".
Value empty_wps_question_bank();

/// The normalised bank of raw file content; anything that is not a mapping gives the empty bank. Records that
/// break a rule are dropped (the audit reports them).
Value normalize_wps_question_bank(const Value& data);

/// One normalised record, or null when the raw record breaks a rule.
Value normalize_wps_choice_record(const Value& raw);

/// The outcome of reading the bank file: the bank (empty on failure) and why it is empty when it is.
struct WpsBankLoad {
    Value bank;
    std::string failure; ///< empty when the file was read and parsed
};

/// Reads `wps_question_bank.json` (UTF-8 JSON) and normalises it; a missing, unreadable or malformed file gives
/// the empty bank with the reason kept in `failure`. Never raises.
WpsBankLoad read_wps_question_bank(const std::filesystem::path& path);

/// The bank of `read_wps_question_bank` without the reason.
Value load_wps_question_bank(const std::filesystem::path& path);

/// The audit report of raw file content: `valid`, `total`, `category_counts`, `expected_category_counts`,
/// `duplicate_internal_ids`, `invalid_records` and `missing_images` (image paths that are no file below
/// `base_folder`).
Value audit_wps_question_bank(const Value& data, const std::filesystem::path& base_folder);

} // namespace zedo::subjects
