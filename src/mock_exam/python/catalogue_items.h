#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/value.h"

// Which program questions the operation section of the Python exam shows: the operation items of a frozen
// level-2 Python paper, or six questions taken from the subject catalogue for a paper of any other subject.
namespace zedo::mock_exam {

using base::Value;

/// The error of an operation section that gets no questions, or not the six of a catalogue paper.
inline constexpr const char* OPERATION_ITEMS_MISSING = "操作题题库不足，无法生成本次考试题目。";

/// The operation identities of an attempt: its `question_ids` at list positions 40 to 45 (questions 41 to
/// 46); empty when the list does not reach question 41.
std::vector<std::string> attempt_operation_ids(const Value& attempt);

/// The paper the operation section shows: the attempt's `paper` when it is a non-empty map, else
/// `_mock_exam_paper` of the configuration, else an empty map.
const Value& python_operation_section_paper(const Value& config, const Value& attempt);

/// The operation section's items for an attempt. The paper is the attempt's `paper`, else `_mock_exam_paper`
/// of the configuration. A paper of subject "66" gives its frozen operation items (any non-empty list).
/// Otherwise six items come from the catalogue (`_subject_runtime_catalog`, else `load_catalogue`, else the
/// application's catalogue) at the attempt's operation identities, or from the first records of each bank
/// without them; their pictures are looked for under `_subject_content_root` (else the application's content
/// root). Throws base::ValueError OPERATION_ITEMS_MISSING when no item is built, or when a catalogue paper
/// does not give exactly six; a frozen paper that is not valid raises its own error.
Value python_operation_section_items(const Value& config, const Value& attempt,
                                     const std::function<Value()>& load_catalogue = {});

} // namespace zedo::mock_exam
