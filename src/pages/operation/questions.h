#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/value.h"

// The question list of the Python operation page: the kind configuration of its three programming kinds, the
// practice question built from each bank record, the placeholder questions shown when the bank has none, and
// the texts the page derives from a question.
namespace zedo::pages {

/// The three programming kinds of subject 66.
inline constexpr const char* BASIC_OPERATION = "basic_operation";
inline constexpr const char* SIMPLE_APPLICATION = "simple_application";
inline constexpr const char* COMPREHENSIVE_APPLICATION = "comprehensive_application";

/// The hint shown when a title has no "提示：" paragraph.
inline constexpr const char* DEFAULT_PROMPT_HINT = "建议使用本机提供的 Python 集成开发环境 IDLE 编写、调试及验证程序。";

/// The kind configuration (`page_title`, `bank_key`, `total`, `score`, `internal_base`, `candidate_file`,
/// `asset_dir`, `sessions`, `placeholder_title`, `placeholder_analysis`, `prompt_max_lines` 120) of a question
/// kind; any other kind gets the basic-operation configuration.
base::Value python_kind_config(std::string_view question_kind);

/// The operation bank of the subject runtime that serves a kind ("basic", "simple", "comprehensive"), or empty.
std::string operation_bank_name(std::string_view question_kind);

/// The practice question of the bank record at `index` (from 0).
base::Value operation_question_from_record(std::size_t index, const base::Value& record,
                                           const base::Value& kind_config);

/// The kind's placeholder questions, numbered from 1 with internal ids from `internal_base`.
base::Value::Items placeholder_questions(const base::Value& kind_config);

/// The page's list from bank records: one question per record that is a map, or the placeholders when there is
/// none.
base::Value::Items operation_questions(const base::Value& records, const base::Value& kind_config);

/// Splits a title at the first "提示：" into (prompt, hint), both trimmed; without the marker (the whole text
/// trimmed, the default hint).
std::pair<std::string, std::string> split_prompt_hint(std::string_view text);

/// The toolbar's information strip of a question: type, " 共n题", " 第i题", " 内部编号: x", " 满分: s分".
struct ToolbarStrip {
    std::string type;
    std::string total;
    std::string number;
    std::string internal_id;
    std::string score;
};
ToolbarStrip toolbar_strip(const base::Value& question, std::size_t index, std::size_t count,
                           const std::string& page_title);

/// The state shown for a question state: nothing for "unanswered", the state otherwise.
std::optional<std::string> badge_result(const std::string& state);

} // namespace zedo::pages
