#pragma once

#include <cstddef>
#include <string>

#include "base/value.h"

// The Windows file-operation questions of subjects 14 and 15: their kind configuration, the practice question
// built from a bank record and the texts of their simple score window.
namespace zedo::pages {

/// The hint the file-operation page shows for every question.
inline constexpr const char* BASIC_OPERATION_HINT = "抽取资源成功，请打开考生文件夹做题。";

/// The kind configuration of the file-operation page (title "基本操作", ten placeholders of 10 points).
base::Value basic_operation_kind_config();

/// The prompt of a record: the two heading lines, an empty line and "n. task" per task.
std::string format_basic_prompt(const base::Value& record);

/// The practice question of the record at `index` (from 0) working in `candidate_folder`; the record travels
/// along under `wps_record`.
base::Value basic_question_from_record(std::size_t index, const base::Value& record,
                                       const std::string& candidate_folder);

/// The hint the internet page shows when a question is shown.
inline constexpr const char* WEB_QUESTION_HINT = "抽取资源成功，请使用工具箱中的模拟 IE 和 Outlook Express 完成操作。";

/// The kind configuration of the internet page (title "上网", ten placeholders of 10 points).
base::Value web_question_kind_config();

/// The prompt of an internet record: "请根据题目要求，完成下列操作：", then an empty line and "n. task" per task.
std::string format_web_prompt(const base::Value& record);

/// The practice question of an internet record (no exam sessions); the record travels under `web_record`.
base::Value web_question_from_record(std::size_t index, const base::Value& record, const std::string& candidate_folder);

/// The heading of a simple score window: "评分结束。本题满分{}分，考生得分{}分" with the points as written.
std::string simple_score_heading(const base::Value& result);

/// Whether a simple score result earned its whole maximum.
bool simple_score_full(const base::Value& result);

} // namespace zedo::pages
